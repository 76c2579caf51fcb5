/*
 * Keeps a table of armed durations and compares it with how long each trigger's condition has
 * held, as tracked from the motion-state records. Host calls fill the table, records and floor
 * events fire its entries, and a firing clears its own entry, so a trigger reports once per
 * arming.
 */
#include "zizov/motion/classifier/TZMotionAlarms.h"

#include "zizov/SPU/service/RunLoop.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

constexpr uint8_t kWakeReason = 1;

}  // namespace

void TZMotionAlarms::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  for (auto& d : duration_) d.store(kNever);
  state_.subscribeOn<&TZMotionAlarms::OnMotionState>(loop, this);
  state_.listen();
}

bool TZMotionAlarms::arm(uint32_t trigger, uint64_t duration) {
  if (trigger >= kTriggers) return false;
  duration_[trigger].store(duration);
  if (trigger >= kFloorStart) floor_flags_[trigger - kFloorStart] = true;
  return true;
}

bool TZMotionAlarms::clear(uint32_t trigger) {
  if (trigger >= kTriggers) return false;
  duration_[trigger].store(kNever);
  if (trigger >= kFloorStart) floor_flags_[trigger - kFloorStart] = false;
  return true;
}

void TZMotionAlarms::OnMotionState() { update(state_.latest()); }

void TZMotionAlarms::update(const MotionStateRecord& r) {
  const uint64_t t = r.timestamp;
  conditions_.update(r);
  for (uint32_t trigger = 0; trigger < kTriggers; ++trigger) {
    const uint64_t since = conditions_.heldSince(trigger);
    // A start later than this record would wrap the unsigned subtraction below into a huge held
    // time.
    if (since == kNever || since > t) continue;
    const uint64_t duration = duration_[trigger].load();
    // Time held before arming counts: a condition true since 10 s and armed at 20 s for 5 s fires
    // on the next record.
    if (duration == kNever || t - since < duration) continue;
    Fire(trigger, t - since);
  }
}

void TZMotionAlarms::fireFloor(uint32_t trigger) {
  if (duration_[trigger].load() == kNever) return;
  Fire(trigger, 0);
}

void TZMotionAlarms::Fire(uint32_t trigger, uint64_t held) {
  TZ_LOG(1, "Alarm Triggered,trigger,%d", trigger);
  duration_[trigger].store(kNever);
  // Read before the wake, so the report tells whether the host was already awake.
  const bool awake = service_->hostAwake();
  const AlarmReport report{.awake = awake, .trigger = trigger, .held = held};
  if (!awake) service_->wake(kWakeReason);
  service_->sendReport(report);
}

}  // namespace tz
