/*
 * Derives the remaining count and the expired state from compare_ and the board's counter whenever
 * they are asked for. Writes end in Update, which arms or stops expiry_ and sets the output; the
 * expiry runs Update too.
 */
#include "rig/cores/generic_timer.h"

#include <utility>

#include "hal/wire/system_registers.h"

namespace rig {

namespace control = hal::timer_control;

uint64_t GenericTimer::Read(Register which) const {
  switch (which) {
    case Register::kRemaining:
      return base::Low32((compare_ - board_.Counter()).count());
    case Register::kControl:
      return control::kEnable.of(enabled_) | control::kMasked.of(masked_) |
             control::kExpired.of(Expired());
    case Register::kCompare:
      return compare_.count();
  }
  std::unreachable();
}

void GenericTimer::Write(Register which, uint64_t value) {
  switch (which) {
    case Register::kRemaining:  // A signed 32-bit count.
      compare_ = board_.Counter() + base::Ticks(static_cast<int32_t>(value));
      // At counter 5, a count of -10 would wrap to a compare value far in the future. Zero makes
      // the timer expired at once.
      if (static_cast<int32_t>(value) < 0 && compare_ > board_.Counter()) compare_ = {};
      break;
    case Register::kControl:
      enabled_ = control::kEnable.in(value);
      masked_ = control::kMasked.in(value);
      break;
    case Register::kCompare:
      compare_ = base::Ticks(value);
      break;
  }
  Update();
}

void GenericTimer::Update() {
  if (enabled_ && !masked_ && !Expired()) {
    expiry_.StartAt(board_.TimeOf(compare_));
  } else {
    expiry_.Stop();
  }
  const bool high = Expired() && !masked_;
  // Counts rising edges only: an update while the line is high adds nothing.
  if (high && !output_.level()) ++expiries_;
  output_.Set(high);
}

}  // namespace rig
