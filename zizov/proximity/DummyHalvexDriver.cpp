/*
 * Plays a projector session by alternating open and closed windows on a timer and reporting each
 * change to the coexistence manager. Control sets the timing and announces the start; OnTimer runs
 * the windows and, once disabled, announces the end after a window has closed.
 */
#include "zizov/proximity/DummyHalvexDriver.h"

#include "base/arithmetic.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace proximity {
namespace {

constexpr uint8_t kMostOpenShare = 99;
/// A timer callback that logs needs up to 1,632 bytes; this leaves a quarter unused.
constexpr size_t kStack = 2176;
constexpr unsigned kPriority = 14;
constexpr uint8_t kClosingType = 255;

}  // namespace

spu::Status DummyHalvexDriver::Control(bool enable, uint8_t type, uint8_t rate, uint8_t open) {
  // The loop and its timer are made on the first call and kept for later sessions.
  if (loop_ == nullptr) {
    loop_ = RunLoop::create("dummy_halvex", nullptr, kStack, kPriority);
    if (loop_ == nullptr) return spu::kNoMemory;
    timer_.init<&DummyHalvexDriver::OnTimer>(this);
    timer_.attach(*loop_);
  }
  if (open > kMostOpenShare) return spu::kError;
  // A session of rate 0 would have windows of no length, one after the other.
  if (enable && rate == 0) return spu::kError;
  // A rate of 30 with 25 percent open gives 33,333 and 8,333 microseconds. Rate 0 gets this far
  // only when disabling, and gives 0.
  period_ = base::Micros(base::DivideOrZero(uint32_t{1'000'000}, uint32_t{rate}));
  open_ = base::Micros(period_.count() * open / 100);
  type_ = type;
  SPU_INFO("Halvex scan window : %llu, open window : %llu",
           static_cast<unsigned long long>(period_.count()),
           static_cast<unsigned long long>(open_.count()));
  SPU_INFO("%s : %s", "enable", enable ? "true" : "false");
  if (enable) {
    manager_.SessionChange(true, type, SPU_get_current_timestamp(), period_);
    enabled_ = true;
    timer_.arm(base::Micros(0));
  } else {
    // The timer is left running, so that OnTimer can close the window before it ends the session.
    enabled_ = false;
  }
  return spu::kOk;
}

void DummyHalvexDriver::OnTimer() {
  const base::Micros now = SPU_get_current_timestamp();
  if (!window_open_) {
    window_start_ = now;
    window_open_ = true;
    manager_.WindowChange(true, now, open_);
    timer_.arm(open_);
    return;
  }
  window_open_ = false;
  manager_.WindowChange(false, now, {});
  if (!enabled_) {
    timer_.cancel();
    manager_.SessionChange(false, kClosingType, now, period_);
    return;
  }
  // Counted from the opening, so the open time is part of the period. A callback later than that
  // opens the next window at once.
  const base::Micros end = window_start_ + period_;
  timer_.arm(end > now ? end - now : base::Micros(0));
}

}  // namespace proximity
