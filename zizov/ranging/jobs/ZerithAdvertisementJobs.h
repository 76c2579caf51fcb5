// The jobs that start their chip sessions from Bluetooth advertisements: the beacon initiator and
// responder (session type 19) and the point-to-share initiator and responder (session type 20).
// The supervisor holds at most one of each kind; a new request of a kind replaces the old job.
#pragma once

#include <array>
#include <optional>

#include "zizov/ranging/jobs/ZerithJob.h"

namespace zerith {

using Advertisement = spu::wire::zerith_supervisor::AdvertisementRecord;

/// A six-byte advertising address as a number, first byte lowest.
uint64_t AddressOf(spu::Bytes six);
uint64_t AddressOf(const Advertisement& advertisement);
/// What the trigger of a point-to-share initiator stands in for.
Advertisement SyntheticPointToShareAdvertisement();

/// The supervisor's lists and clocks, as these jobs use them.
class ZerithAdvertisementSupport {
 public:
  struct ResponderStart {
    uint64_t start;  ///< Chip ticks.
    uint32_t uncertainty;
  };

  /// Allow list and block list.
  virtual bool advertisementAllowed(const Advertisement& advertisement) = 0;
  virtual bool onAllowList(uint64_t address) const = 0;
  virtual std::optional<ResponderStart> responderStartTime(const Advertisement& advertisement) = 0;
  /// Queues the chip's slot schedule for `session`; false when it was not queued.
  [[nodiscard]] virtual bool initiatorSlotSchedule(const Advertisement& advertisement,
                                                   uint16_t session) = 0;
  virtual bool blocked(uint64_t address) = 0;
  [[nodiscard]] virtual bool strike(uint64_t address) = 0;
  virtual void release(uint64_t address) = 0;

 protected:
  ~ZerithAdvertisementSupport() = default;
};

/// What the four kinds share: the supervisor's lists, and one initiator task or responder tasks.
class ZerithAdvertisementJob : public AOPZerithJob {
 public:
  ZerithAdvertisementJob(const ServiceRequest& request, ZerithJobSupport& support,
                         AOPZerithScheduler& scheduler, ZerithAdvertisementSupport& lists)
      : AOPZerithJob(request, support, scheduler), lists_(lists) {}

  /// An element of manufacturer data that matched the kind.
  virtual void advertisementMatched(const Advertisement& advertisement) = 0;
  /// Whether an element (type byte first) is one for this kind.
  virtual bool matches(spu::Bytes element) const = 0;

 protected:
  /// The message record's session type and error of a range result.
  static bool SessionTypeIs(const RangeResultRecord& record, uint8_t type) {
    return record.message.session_type == type;
  }
  /// Reason of a session end: 3 completed, 4 sync time-out, 0 other.
  static uint32_t ReasonOf(uint16_t code);

  ZerithAdvertisementSupport& lists_;
  bool destructing_ = false;
};

class ZerithInitiatorJob : public ZerithAdvertisementJob {
 public:
  using ZerithAdvertisementJob::ZerithAdvertisementJob;
  void taskInvalidated(ZerithTask& task) override;

 protected:
  /// Takes the job's task or makes one; none sends {13, 5}.
  ZerithTask* TakeTask();
  void DestroyTask();

  ZerithTask* task_ = nullptr;
  bool started_ = false;
  bool ranging_ = false;
};

class AOPZerithLKP2InitiatorJob final : public ZerithInitiatorJob {
 public:
  using ZerithInitiatorJob::ZerithInitiatorJob;
  ~AOPZerithLKP2InitiatorJob() override;
  void advertisementMatched(const Advertisement& advertisement) override;
  bool matches(spu::Bytes element) const override;
  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;
  spu::Status multiSessionFrameComplete(MessageRecord record) override;
};

class AOPZerithP2SInitiatorJob final : public ZerithInitiatorJob {
 public:
  using ZerithInitiatorJob::ZerithInitiatorJob;
  ~AOPZerithP2SInitiatorJob() override;
  void advertisementMatched(const Advertisement& advertisement) override;
  bool matches(spu::Bytes element) const override;
  /// Chip event 0x208: the next advertisement may schedule a slot.
  [[nodiscard]] spu::Status chipEvent(MessageRecord record);
  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;
  spu::Status multiSessionFrameComplete(MessageRecord record) override;

 private:
  void StartSession();
  bool may_schedule_ = false;
  bool frame_seen_ = false;
};

class ZerithResponderJob : public ZerithAdvertisementJob {
 public:
  ZerithResponderJob(const ServiceRequest& request, ZerithJobSupport& support,
                     AOPZerithScheduler& scheduler, ZerithAdvertisementSupport& lists,
                     size_t capacity)
      : ZerithAdvertisementJob(request, support, scheduler, lists), capacity_(capacity) {}
  void taskInvalidated(ZerithTask& task) override;
  size_t tasks() const { return count_; }

 protected:
  static constexpr size_t kMostTasks = 25;
  bool HasTaskFor(uint64_t peer) const;
  bool Owns(uint16_t session) const;
  [[nodiscard]] bool Add(ZerithTask& task);
  void Remove(const ZerithTask& task);
  /// Creates, records and starts a task for the peer (notifications 13/5, 13/7, 13/6).
  void StartTask(uint64_t peer, const ZerithAdvertisementSupport::ResponderStart& start);
  void DropAll();

  std::array<ZerithTask*, kMostTasks> tasks_{};
  size_t count_ = 0;
  const size_t capacity_;
};

class AOPZerithLKP2ResponderJob final : public ZerithResponderJob {
 public:
  AOPZerithLKP2ResponderJob(const ServiceRequest& request, ZerithJobSupport& support,
                            AOPZerithScheduler& scheduler, ZerithAdvertisementSupport& lists);
  ~AOPZerithLKP2ResponderJob() override;
  void advertisementMatched(const Advertisement& advertisement) override;
  bool matches(spu::Bytes element) const override;
  void taskRunning(ZerithTask& task) override;
  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;

 private:
  bool running_reported_ = false;
  bool ranging_ = false;
};

class AOPZerithP2SResponderJob final : public ZerithResponderJob {
 public:
  AOPZerithP2SResponderJob(const ServiceRequest& request, ZerithJobSupport& support,
                           AOPZerithScheduler& scheduler, ZerithAdvertisementSupport& lists)
      : ZerithResponderJob(request, support, scheduler, lists, kMostTasks) {}
  ~AOPZerithP2SResponderJob() override;
  void advertisementMatched(const Advertisement& advertisement) override;
  bool matches(spu::Bytes element) const override;
  void allowListChanged();
  spu::Status stop() override;
  spu::Status rangeResult(RangeResultRecord& record) override;
  spu::Status sessionEnded(MessageRecord record) override;
  spu::Status singleSessionFrameComplete(MessageRecord record) override;

 private:
  void EvictEarliest();
  bool frame_seen_ = false;
};

}  // namespace zerith
