/*
 * Paces conversions from run loop timers in two ways. The sequencer's Configure and Stop only note
 * the next step and arm a timer; Run then writes the registers, stopping a running chip before
 * starting it at a new rate. The forced trigger alternates with the results instead: Trigger
 * writes a command, and Completed arms the timer for the next one. Both need attach first and
 * build their writes from the driver's register shadows.
 */
#include "zizov/SPU/drivers/BMP284Timing.h"

#include <algorithm>

#include "zizov/SPU/drivers/BMP284.h"
#include "zizov/SPU/service/spu.h"

namespace spu::barometer {

// The sequencer.

void Sequencer::attach(RunLoop& loop) {
  timer_.init<&Sequencer::Run>(this);
  loop.addEventSource(timer_);
}

void Sequencer::Configure(uint16_t code) {
  pending_ = code;
  Schedule(running_ ? kStopping : kStarting, earliest_);
}

void Sequencer::Stop() { Schedule(kStopping, earliest_); }

void Sequencer::Schedule(uint8_t state, base::Micros earliest) {
  next_ = state;
  const base::Micros now = SPU_get_current_timestamp();
  timer_.cancel();
  timer_.clearPending();
  // An earliest time already past gives a wait of zero, not a negative one: for 120000 the wait is
  // 20000 µs at 100000 and 0 at 150000.
  timer_.arm(std::max(earliest, now) - now);
}

void Sequencer::Run() {
  current_ = next_;
  switch (current_) {
    case kStopping:
      RunStop();
      break;
    case kStarting:
      RunStart();
      break;
    default:
      SPU_ERROR("invalid state %d", current_);
      SPU_assert_failed(__FILE_NAME__, __LINE__, current_);
  }
  earliest_ = SPU_get_current_timestamp() + kSpacing;
}

void Sequencer::RunStop() {
  BMP284::Shadows& shadow = driver_.shadows_;
  shadow.measure &= static_cast<uint8_t>(~measure::kModeMask);
  (void)driver_.Write(reg::kMeasure, shadow.measure);
  (void)driver_.Write(reg::kSamplesPerInterrupt, 0);
  (void)driver_.Write(reg::kSamplesPerInterrupt, shadow.samples);
  running_ = false;
  // Run updates earliest_ only after this returns, so the spacing is counted from now.
  if (pending_) Schedule(kStarting, SPU_get_current_timestamp() + kSpacing);
}

void Sequencer::RunStart() {
  BMP284::Shadows& shadow = driver_.shadows_;
  if (pending_) {
    code_ = *pending_;
    pending_.reset();
    shadow.config = static_cast<uint8_t>((code_ & kStandbyMask) | (shadow.config & ~kStandbyMask));
    (void)driver_.Write(reg::kConfig, shadow.config);
    const auto wanted = static_cast<uint8_t>(code_ >> 8 | (shadow.measure & measure::kModeMask));
    // The write is skipped when only the standby bits change, as between 0x54E0 and 0x54A0. Normal
    // mode is set afterwards, once the rate is in place.
    if (wanted != shadow.measure) {
      shadow.measure = wanted;
      (void)driver_.Write(reg::kMeasure, shadow.measure);
    }
  }
  shadow.measure |= measure::kNormal;
  (void)driver_.Write(reg::kMeasure, shadow.measure);
  running_ = true;
}

// The forced trigger.

void ForcedTrigger::attach(RunLoop& loop) {
  timer_.init<&ForcedTrigger::Trigger>(this);
  loop.addEventSource(timer_);
}

void ForcedTrigger::SetInterval(uint32_t interval) {
  interval_ = interval;
  if (interval == 0) {
    timer_.cancel();
    timer_.clearPending();
    return;
  }
  // With a conversion outstanding or the timer armed, the running cycle picks up the new interval
  // by itself.
  if (outstanding_ == 0 && !timer_.armed()) Trigger();
}

void ForcedTrigger::Trigger() {
  const base::Micros now = SPU_get_current_timestamp();
  const uint8_t command =
      static_cast<uint8_t>((driver_.shadows_.measure & ~measure::kModeMask) | measure::kForced);
  if (driver_.Write(reg::kMeasure, command) != kOk) {
    if (++failures_ >= kFailureLimit)
      SPU_assert_failed_message(__FILE_NAME__, __LINE__,
                                "J5-Bosch control channel write failures \n");
    timer_.arm(base::Micros(interval_));
    return;
  }
  failures_ = 0;
  std::shift_right(history_.begin(), history_.end(), 1);
  history_[0] = static_cast<uint32_t>((now - last_trigger_).count());
  last_trigger_ = now;
  ++outstanding_;
}

void ForcedTrigger::Completed(base::Micros time) {
  --outstanding_;
  if (outstanding_ != 0) {
    SPU_INFO("Additional/Missed callback _trigger_ref_count = %d, _fm_currTriggerTs = %llu",
             static_cast<int>(outstanding_),
             static_cast<unsigned long long>(last_trigger_.count()));
  }
  if (interval_ != 0) {
    SPU_ASSERT_VALUE(time > last_trigger_, time.count());
    // Counted from the last trigger, so time spent on the result does not lengthen the interval:
    // with 40000 µs and a result handled after 15000, the wait is 25000.
    const base::Micros due = last_trigger_ + base::Micros(interval_);
    const base::Micros now = SPU_get_current_timestamp();
    timer_.arm(due > now ? due - now : base::Micros{});
  } else if (outstanding_ == 0) {
    driver_.shadows_.power = 0;
    (void)driver_.Write(reg::kPowerControl, 0);
  }
}

}  // namespace spu::barometer
