// Motion events: publish/subscribe points with a fixed payload, one table of them for the whole
// library. A publisher delivers a value to every subscriber under the event's lock; a subscriber
// keeps the latest value and has it processed later by its event source, on its own run loop.
// Publishers that own a sample ring signal only: their subscribers read the ring with a cursor.
// A publisher may watch how many subscribers demand its data and run its sensor accordingly.
//
// Lists only grow: a node is never unlinked, disarm stops delivery.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/ring.h"
#include "kernel/core/lock.h"
#include "zizov/SPU/service/RunLoop.h"

namespace tz {

class TZEventSubscriber;
class TZEventDemandWatcher;

struct TZEvent {
  mrl_lock lock;
  TZEventSubscriber* subscribers = nullptr;  ///< Newest first.
  TZEventDemandWatcher* watchers = nullptr;  ///< Newest first.
};

/// The event table, by record number.
enum class EventId : uint8_t {
  kGyroBias = 0,
  kActivity = 1,
  kRawActivity = 2,
  kGyroInterval = 3,
  kAccelerometer = 4,
  kConfiguration = 5,
  kPressureBiasFit = 6,
  kVisionCompassBias = 7,
  kOnBodyParameters = 8,
  kBasebandSpeed = 9,
  kServiceProperty = 10,
  kPropertyData = 11,
  kOnBodyState = 12,
  kCompassCalibration = 13,
  kSystemNotification = 14,
  kStepExtras = 15,
  kMotionStateCode = 16,
  kStepCount = 17,
  kMotionState = 18,
  kMagnetometer = 19,
  kGpsSpeed = 20,
  kPressure = 21,
  kGyroscope = 22,
  kElevation = 23,
  kStepSummary = 24,
  kDeviceMotionGyro = 25,
  kOnBodyModel = 26,
  kClassifierInput = 27,
  kVehicleState = 28,
};
inline constexpr size_t kEventCount = 29;

TZEvent& Event(EventId id);

class TZEventSubscriber {
 public:
  static constexpr uint8_t kDemand = 1 << 0, kArmed = 1 << 1;

  explicit TZEventSubscriber(EventId event) : event_(&Event(event)) {}
  TZEventSubscriber(const TZEventSubscriber&) = delete;
  TZEventSubscriber& operator=(const TZEventSubscriber&) = delete;

  /// Copies what it keeps and, if armed, signals. Runs under the event's lock.
  virtual void deliver(const void* value);

  /// Links the node; the caller adds source() to a run loop.
  void subscribe(mrl_event_action action, void* refcon);
  template <auto kMember, typename Object>
  void subscribe(Object* object) {
    subscribe(spu::ActionOf<kMember, Object>, object);
  }
  /// Subscribes and adds the source to `loop`.
  template <auto kMember, typename Object>
  void subscribeOn(RunLoop& loop, Object* object) {
    subscribe<kMember>(object);
    loop.addEventSource(source_);
  }

  void arm() { SetFlags(kDemand | kArmed); }
  /// Deliveries without demand.
  void listen() { SetFlags(kArmed); }
  void disarm() { SetFlags(0); }
  void set(bool on) { on ? arm() : disarm(); }

  bool armed() const { return (flags_ & kArmed) != 0; }
  bool demands() const { return (flags_ & kDemand) != 0; }
  TZEvent& event() const { return *event_; }
  RunLoopEventSource& source() { return source_; }

 protected:
  ~TZEventSubscriber() = default;
  void SignalIfArmed() {
    if (armed()) source_.signal();
  }

 private:
  friend void Publish(TZEvent& event, const void* value);
  friend size_t DemandCount(const TZEvent& event);
  void SetFlags(uint8_t flags);

  TZEvent* event_;
  RunLoopEventSource source_;
  uint8_t flags_ = 0;
  TZEventSubscriber* next_ = nullptr;
};

/// A subscriber that keeps a copy of the latest value.
template <typename T>
class TZEventValue final : public TZEventSubscriber {
 public:
  using TZEventSubscriber::TZEventSubscriber;
  void deliver(const void* value) override {
    std::memcpy(&latest_, value, sizeof(T));
    SignalIfArmed();
  }
  /// A copy taken under the event's lock.
  T latest() {
    kernel::LockGuard guard(event().lock);
    return latest_;
  }

 private:
  T latest_{};
};

/// A subscriber to a publisher's sample ring: deliveries only signal.
class TZEventSignal final : public TZEventSubscriber {
 public:
  using TZEventSubscriber::TZEventSubscriber;
  void deliver(const void*) override { SignalIfArmed(); }

  /// The count of the ring's samples that this subscriber has read.
  uint64_t cursor = 0;
};

class TZEventDemandWatcher {
 public:
  explicit TZEventDemandWatcher(EventId event) : event_(&Event(event)) {}
  void watch(mrl_event_action action, void* refcon);
  template <auto kMember, typename Object>
  void watchOn(RunLoop& loop, Object* object) {
    watch(spu::ActionOf<kMember, Object>, object);
    loop.addEventSource(source_);
  }
  /// Subscribers of the event that demand it now.
  size_t demandCount() const;

 private:
  friend class TZEventSubscriber;
  TZEvent* event_;
  RunLoopEventSource source_;
  TZEventDemandWatcher* next_ = nullptr;
};

/// Every subscriber's deliver, in list order, under the event's lock.
void Publish(TZEvent& event, const void* value);
template <typename T>
void Publish(EventId id, const T& value) {
  Publish(Event(id), &value);
}

/// The ring of a publisher that signals only, counted so that subscribers can follow it.
template <typename T, size_t kCapacity>
class TZSampleRing {
 public:
  /// Appends under the event's lock and wakes the subscribers.
  void publish(EventId id, const T& sample) {
    TZEvent& event = Event(id);
    {
      kernel::LockGuard guard(event.lock);
      ring_.PushOverwriting(sample);
      ++count_;
    }
    Publish(event, nullptr);
  }
  /// Calls `f` for each sample after the cursor, oldest first, under the event's lock; a cursor
  /// that the ring has overtaken restarts at the oldest sample.
  template <typename F>
  void read(EventId id, uint64_t& cursor, F&& f) {
    kernel::LockGuard guard(Event(id).lock);
    if (count_ - cursor > ring_.size()) cursor = count_ - ring_.size();
    for (; cursor < count_; ++cursor) f(ring_[ring_.size() - (count_ - cursor)]);
  }
  /// The cursor of a reader that wants only what comes next.
  uint64_t newest(EventId id) {
    kernel::LockGuard guard(Event(id).lock);
    return count_;
  }
  bool empty() const { return ring_.empty(); }

 private:
  base::Ring<T, kCapacity> ring_;
  uint64_t count_ = 0;
};

}  // namespace tz
