/*
 * Computes the count on demand as a folded total plus the scaled board ticks since the last fold,
 * so nothing has to run between reads.
 */
#include "rig/devices/camera/time_code.h"

#include "base/bits.h"

namespace rig::camera {
namespace {

constexpr base::Field kMode{.shift = 0, .width = 4};
constexpr base::Bit kEnable{31};

}  // namespace

uint64_t TimeCode::TicksSinceFold() const {
  if (!kEnable.in(control_)) return 0;
  return (board_.Counter() - folded_at_).count() * factor_ + remainder_;
}

void TimeCode::Fold() {
  const uint64_t ticks = TicksSinceFold();
  const unsigned mode = kMode.in(control_);
  if (kEnable.in(control_)) {
    // The ticks that the shift drops are carried over: 7 ticks in mode 2 add 1 count and leave 3.
    count_ += ticks >> mode;
    remainder_ = ticks & base::LowBits(mode);
  }
  folded_at_ = board_.Counter();
}

uint64_t TimeCode::Now() const { return count_ + (TicksSinceFold() >> kMode.in(control_)); }

void TimeCode::Control(uint32_t word) {
  // Folding comes first, or ticks that passed under the old word would be counted by the new one.
  Fold();
  control_ = word;
}

uint32_t TimeCode::ReadLow() {
  const uint64_t now = Now();
  latched_high_ = base::High32(now);
  return base::Low32(now);
}

void TimeCode::SpeedUp(uint32_t factor) {
  Fold();
  factor_ = factor;
}

void TimeCode::Reset() {
  control_ = 0;
  latched_high_ = 0;
  count_ = 0;
  remainder_ = 0;
  folded_at_ = board_.Counter();
}

}  // namespace rig::camera
