/*
 * Turns a raw counter into settable time and converts between ticks and microseconds. The control
 * operations maintain the offset and the rate behind this: initialization reads the frequency,
 * sleep saves the time and waking sets it again. Until a frequency is known, conversions give 0.
 */
#include "kernel/dev/timebase.h"

#include "base/arithmetic.h"
#include "hal/cpu.h"

constinit kernel::Armv8Timebase armv8_timebase;

namespace kernel {
namespace {

constexpr uint32_t kMicrosPerSecond = 1'000'000;

// Scaling in two parts keeps the product within 64 bits however long the system has run.
uint64_t ScaleDown(uint64_t value, uint32_t multiplier, uint32_t divisor) {
  if (divisor == 0) return 0;
  // The remainder and the multiplier are each below 2^32, so their product fits. 100,000 ticks at
  // 32,768 Hz are 3 s and 1,696 ticks: 3,000,000 + 51,757 = 3,051,757 us.
  return value / divisor * multiplier + value % divisor * multiplier / divisor;
}

uint64_t ScaleUp(uint64_t value, uint32_t multiplier, uint32_t divisor) {
  if (divisor == 0) return 0;
  // Only the remainder's part can be inexact, so only it is rounded up.
  return value / divisor * multiplier +
         base::DivideRoundingUp<uint64_t>(value % divisor * multiplier, divisor);
}

}  // namespace

// 24,000,000 Hz gives 24 ticks per microsecond. 32,768 Hz gives 0, which sends the conversions
// through the scaling above.
TickRate::TickRate(uint32_t hertz)
    : hertz_(hertz),
      ticks_per_microsecond_(hertz % kMicrosPerSecond == 0 ? hertz / kMicrosPerSecond : 0) {}

base::Micros TickRate::ScaledFloorMicros(base::Ticks ticks) const {
  return base::Micros(ScaleDown(ticks.count(), kMicrosPerSecond, hertz_));
}

base::Micros TickRate::CeilMicros(base::Ticks ticks) const {
  return base::Micros(ScaleUp(ticks.count(), kMicrosPerSecond, hertz_));
}

base::Ticks TickRate::FloorTicks(base::Micros time) const {
  if (ticks_per_microsecond_ != 0) return base::Ticks(time.count() * ticks_per_microsecond_);
  return base::Ticks(ScaleDown(time.count(), hertz_, kMicrosPerSecond));
}

base::Ticks TickRate::CeilTicks(base::Micros time) const {
  return base::Ticks(ScaleUp(time.count(), hertz_, kMicrosPerSecond));
}

base::Ticks Armv8Timebase::ReadCounter() const { return hal::Counter(); }

uint32_t Armv8Timebase::ReadFrequency() const { return hal::Read<hal::sysreg::kCntfrq>(); }

}  // namespace kernel

MRL_status mrl_timebase::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                   mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      MRL_TRY(MapRegisters());
      rate_ = kernel::TickRate(ReadFrequency());
      return MRL_ST_OK;
    case MRL_DEV_REINIT:
      offset_ = {};
      return MRL_ST_OK;
    case MRL_DEV_IDLE:
      time_at_sleep_ = Now();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      // The offset is computed anew, so time resumes from the saved reading wherever the counter
      // stands: saved 1,000, counter now 50, offset 950.
      SetTime(time_at_sleep_);
      return MRL_ST_OK;
    case MRL_DEV_SET_FREQUENCY:
      rate_ = kernel::TickRate(argument.number());
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_timebase::methods() const {
  using kernel::kMethod;
  using Self = mrl_timebase;
  static MRL_METHOD_TABLE kTable[7] = {
      [0] = kMethod<&Self::Control>,  [3] = kMethod<&Self::Now>,     [4] = kMethod<&Self::SetTime>,
      [5] = kMethod<&Self::ToMicros>, [6] = kMethod<&Self::ToTicks>,
  };
  return kTable;
}

void MRL_timebase_set_time(mrl_timebase* timebase, base::Micros time) {
  // The conversion uses this timebase's own rate and rounds down to a tick.
  if (!kernel::IsNegative(time)) timebase->SetTime(timebase->ToTicks(time));
}
