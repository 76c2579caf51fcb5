// Time sources. Kernel time is the processor's generic counter plus an offset, so that it can be
// set and does not jump across a power state that lost the counter.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "kernel/dev/device.h"

/// Control operation of timebases and decrementers (frequency in Hz).
inline constexpr mrl_dev_operation MRL_DEV_SET_FREQUENCY = 61;

namespace kernel {

/// Whether a time is the wrapped result of subtracting a later one.
constexpr bool IsNegative(base::Micros time) { return static_cast<int64_t>(time.count()) < 0; }

/// A counter's frequency, and the conversions that follow from it. At 0 Hz they all give 0.
class TickRate {
 public:
  constexpr TickRate() = default;
  explicit TickRate(uint32_t hertz);

  uint32_t hertz() const { return hertz_; }
  /// 0 unless the frequency is a whole number of MHz.
  uint32_t ticks_per_microsecond() const { return ticks_per_microsecond_; }

  /// Inline for a whole number of MHz, which every sampling period converts several times.
  base::Micros FloorMicros(base::Ticks ticks) const {
    if (ticks_per_microsecond_ != 0) return base::Micros(ticks.count() / ticks_per_microsecond_);
    return ScaledFloorMicros(ticks);
  }
  base::Micros CeilMicros(base::Ticks ticks) const;
  base::Ticks FloorTicks(base::Micros time) const;
  base::Ticks CeilTicks(base::Micros time) const;

 private:
  base::Micros ScaledFloorMicros(base::Ticks ticks) const;

  uint32_t hertz_ = 0;
  uint32_t ticks_per_microsecond_ = 0;
};

}  // namespace kernel

/// A counter that can be set. Drivers supply the counter and its frequency.
class mrl_timebase : public mrl_device {
 public:
  base::Ticks Now() const { return ReadCounter() + offset_; }
  void SetTime(base::Ticks now) { offset_ = now - ReadCounter(); }
  /// Both round down.
  base::Micros ToMicros(base::Ticks ticks) const { return rate_.FloorMicros(ticks); }
  base::Ticks ToTicks(base::Micros time) const { return rate_.FloorTicks(time); }
  const kernel::TickRate& rate() const { return rate_; }

 protected:
  using mrl_device::mrl_device;
  ~mrl_timebase() = default;

  virtual base::Ticks ReadCounter() const = 0;
  virtual uint32_t ReadFrequency() const = 0;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  mrl_method_table methods() const override;

  kernel::TickRate rate_;
  base::Ticks offset_{};
  base::Ticks time_at_sleep_{};
};

namespace kernel {

class Armv8Timebase final : public mrl_timebase {
 public:
  constexpr Armv8Timebase() = default;

 private:
  base::Ticks ReadCounter() const override;
  uint32_t ReadFrequency() const override;
};

}  // namespace kernel

/// The kernel's time.
extern constinit kernel::Armv8Timebase armv8_timebase;

inline base::Micros MRL_timebase_get_time(const mrl_timebase* timebase = &armv8_timebase) {
  return timebase->ToMicros(timebase->Now());
}
/// The system time base's current time.
inline base::Ticks _mrl_timebase_now() { return armv8_timebase.Now(); }
/// A negative time is ignored.
void MRL_timebase_set_time(mrl_timebase* timebase, base::Micros time);

inline base::Micros _mrl_timebase_ticks_to_us(base::Ticks ticks) {
  return armv8_timebase.ToMicros(ticks);
}
inline base::Ticks _mrl_timebase_us_to_ticks(base::Micros time) {
  return armv8_timebase.ToTicks(time);
}
