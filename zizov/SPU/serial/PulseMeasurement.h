// A timed output pulse whose two edges are stamped with the counter. The object is the event source
// that is signalled when the pulse has ended.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/wire/status.h"

class PulseMeasurement : public RunLoopEventSource {
 public:
  /// kBusy while a pulse runs.
  spu::Status start(base::Micros length, bool level);
  /// The ticks between the edges of the last pulse. Leaves `out` alone while one runs.
  void result(uint32_t& out) const;

  bool busy() const { return busy_; }
  uint64_t trailingEdge() const { return trailing_edge_; }

 protected:
  constexpr PulseMeasurement() = default;
  ~PulseMeasurement() = default;

  /// Holds the processor awake, drives the line and arms the timer that ends the pulse.
  virtual void startPulse(bool level);
  /// Answers the time of the edge.
  virtual uint64_t driveLine(bool level) = 0;

 private:
  void EndPulse();

  std::atomic<bool> busy_ = false;
  base::Micros length_{};
  bool level_ = false;
  uint64_t leading_edge_ = 0;
  uint64_t trailing_edge_ = 0;
  _mrl_timer_call end_call_;
};

/// Drives an output pin through its register, and stamps with the physical counter.
class GpioPulseMeasurement : public PulseMeasurement {
 public:
  static constexpr uint32_t kProximityConfiguration = 0x016E4000;

  constexpr explicit GpioPulseMeasurement(uint16_t pin,
                                          uint32_t configuration = kProximityConfiguration)
      : pin_(pin), configuration_(configuration) {}

  uint16_t pin() const { return pin_; }
  uint32_t configuration() const { return configuration_; }

 protected:
  uint64_t driveLine(bool level) override;

 private:
  const uint16_t pin_;
  const uint32_t configuration_;
};
