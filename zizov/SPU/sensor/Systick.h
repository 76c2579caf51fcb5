// The internal service "systick": up to eight clients get a tick, either from a timer of their
// own or phase-locked to the accelerometer's sample times, and each tick pets a 2-second watchdog.
//
// A client embeds a `SystickClient`, names the event source that its tick signals, and asks for an
// interval. Slots are taken for good. Ticks and watchdogs run on the systick service's loop; the
// watchdogs' suspend mask is changed from any loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/SPUService.h"

class SystickClient;
struct SystickSlot;

class SystickClient {
 public:
  /// The tick's mode: stopped, phase-locked to a sensor's samples, or from the slot's timer.
  enum Mode : uint32_t { kStopped = 0, kPhaseLocked = 1, kPeriodic = 2 };
  /// Bits of `Options::flags`.
  static constexpr uint32_t kSyncOnReconfiguration = 1 << 1, kWatchdog = 1 << 2;
  using ModeHandler = void (*)(void* refcon, uint32_t mode);

  struct Options {
    uint32_t interval = 0;  ///< µs.
    bool periodic = true;   ///< Otherwise the slot disables itself after one tick.
    uint32_t flags = 0;
    Mode mode = kPeriodic;  ///< Wanted when no sensor paces the tick.
  };

  /// The tick signals `source`, or with `direct` runs its action at once.
  void init(RunLoopEventSource& source, bool direct = false, ModeHandler handler = nullptr,
            void* refcon = nullptr);

  /// Turns the slot on with `options`, then applies the period last requested.
  void enable(const Options& options);
  /// The period of the sensor that paces the tick (µs); 0 for none.
  void setInterval(uint32_t period);
  /// The next tick is due an interval after `time`.
  void rebase(base::Micros time);

  uint32_t mode() const { return mode_; }
  bool registered() const { return slot_ != nullptr; }

 private:
  friend class Systick;
  friend struct SystickSlot;

  void OnTick(base::Micros time);
  void OnModeChange(uint32_t mode);

  SystickSlot* slot_ = nullptr;
  RunLoopEventSource* source_ = nullptr;
  bool direct_ = false;
  ModeHandler mode_handler_ = nullptr;
  void* refcon_ = nullptr;
  base::Micros tick_time_{};
  uint32_t mode_ = kStopped;
};

class Systick final : public SPUService {
 public:
  static constexpr size_t kSlots = 8;
  static constexpr base::Micros kWatchdogPeriod{2'000'000};

  /// Fatal before the service exists.
  static Systick& service();
  /// A client that has a slot keeps it; a ninth client is fatal.
  void addClient(SystickClient& client);
  /// While any reason bit is set, no watchdog runs.
  void suspendWatchdogs(uint32_t reason, bool suspend);

  Systick();

 private:
  Status init(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  void broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) override;
  void SampleTime(const SPUServiceDescriptor* sender, base::Micros time);
  void SensorInterval(const SPUServiceDescriptor* sender, Bytes data);

  RunLoop* loop_ = nullptr;
  std::atomic<uint32_t> suspended_{0};
};
