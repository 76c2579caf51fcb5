// The two ways in which the pressure driver times the chip by itself. The sequencer (normal mode)
// spaces register changes at least 50 ms apart: a stop, then a start with the pending rate. The
// forced trigger writes one forced-conversion command an interval and counts the completions that
// it expects; three failed writes in a row are fatal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/time.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/wire/status.h"

class BMP284;

namespace spu::barometer {

class Sequencer {
 public:
  static constexpr base::Micros kSpacing{50'000};

  explicit Sequencer(BMP284& driver) : driver_(driver) {}

  void attach(RunLoop& loop);
  /// A new rate: a start when stopped, a stop and then a start when running.
  void Configure(uint16_t code);
  void Stop();
  uint16_t code() const { return code_; }

 private:
  enum State : uint8_t { kStopping = 0, kStarting = 1 };

  void Schedule(uint8_t state, base::Micros earliest);
  void Run();
  void RunStop();
  void RunStart();

  BMP284& driver_;
  uint8_t current_ = kStopping;
  uint8_t next_ = kStopping;
  base::Micros earliest_{};
  std::optional<uint16_t> pending_;
  uint16_t code_ = 0;
  bool running_ = false;
  TimeoutEventSource timer_;
};

class ForcedTrigger {
 public:
  static constexpr uint32_t kFailureLimit = 3;

  explicit ForcedTrigger(BMP284& driver) : driver_(driver) {}

  void attach(RunLoop& loop);
  /// 0 ends the triggers after the one outstanding.
  void SetInterval(uint32_t interval);
  /// A result has come: the bookkeeping of one trigger.
  void Completed(base::Micros time);

 private:
  void Trigger();

  BMP284& driver_;
  uint32_t interval_ = 0;  ///< µs.
  int32_t outstanding_ = 0;
  uint32_t failures_ = 0;
  base::Micros last_trigger_{};
  std::array<uint32_t, 3> history_{};  ///< The last intervals between triggers, µs.
  TimeoutEventSource timer_;
};

}  // namespace spu::barometer
