/*
 * Simulates counters without ticking them: each timer remembers a count and the moment it held,
 * and derives the present count from the time elapsed. Run() sets a new reference point and
 * schedules the expiry for when the target is reached; Expire() raises the status bit, then
 * reloads or stops. The registers live in the shared storage, and IspTimers routes an offset to a
 * timer and a register within it.
 */
#include "rig/devices/camera/isp_timers.h"

#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::isp_timer;

constexpr uint64_t kOffsetInBlock = kFirstBase - bsp::wire::kHostInterfaceBase;
// Lets board ticks serve as timer clocks without conversion.
static_assert(base::kCounterHz == kClockHz, "the timers count the system counter's clock");

}  // namespace

IspTimer::IspTimer(Board& board, Storage& storage, uint64_t base)
    : board_(board), storage_(storage), base_(base), expiry_(board, [this] { Expire(); }) {}

// The field holds the divisor less one: 18 divides by 19, and 0 by 1, so it is never zero.
uint32_t IspTimer::divisor() const { return kDivisor.in(reg(kConfig)) + 1; }

uint32_t IspTimer::Count() {
  if (counting_) {
    const uint64_t ticks = (board_.Counter() - counting_since_).count();
    // From a count of 100 with divisor 19, 190 ticks later the count is 110. The sum wraps at 32
    // bits.
    set_reg(kValue, count_at_since_ + ticks / divisor());
  }
  return reg(kValue);
}

void IspTimer::Run(uint32_t count, bool counting) {
  set_reg(kValue, count);
  count_at_since_ = count;
  counting_since_ = board_.Counter();
  counting_ = counting;
  Schedule();
}

void IspTimer::Schedule() {
  if (!counting_) return expiry_.Stop();
  // The count reaches the target after a wrap when it has passed it.
  const uint32_t distance = reg(kTarget) - count_at_since_;
  // The subtraction wraps as the counter does: target 5 from count 0xFFFFFFFE is 7 away. A
  // distance of 0 means a full turn, not an expiry at once.
  const uint64_t counts = distance != 0 ? distance : uint64_t{1} << 32;
  reaches_target_ = counting_since_ + base::Ticks(counts * divisor());
  expiry_.StartAt(board_.TimeOf(reaches_target_));
}

void IspTimer::Expire() {
  set_reg(kInterruptStatus, reg(kInterruptStatus) | kTargetReached.mask());
  if (kAutoReload.in(reg(kConfig))) {
    // From the moment the count reached the target, so that periods do not drift.
    set_reg(kValue, 0);
    count_at_since_ = 0;
    counting_since_ = reaches_target_;
    Schedule();
  } else {
    // The count rests at the target. Enabling again without kClear therefore runs a full turn of
    // 2^32 counts before the next expiry.
    set_reg(kValue, reg(kTarget));
    counting_ = false;
  }
  Update();
}

uint32_t IspTimer::Read(uint32_t offset) { return offset == kValue ? Count() : reg(offset); }

void IspTimer::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kConfig: {
      // Taken before the new divisor is stored, which would otherwise be applied to time already
      // elapsed.
      const uint32_t count = Count();
      set_reg(kConfig, value);
      return Run(count, counting_);
    }
    case kControl: {
      const uint32_t count = kClear.in(value) ? 0 : Count();
      // kClear acts once and reads back as 0.
      set_reg(kControl, kClear.with(value, false));
      // With the external trigger selected only an edge of the source starts the count; a write
      // of the control word keeps a count that runs and restarts it from 0 with kClear.
      const bool starts = !kExternalTrigger.in(reg(kConfig));
      const bool counting = kEnable.in(value) && (counting_ || starts);
      // Only a start or a restart from 0 is noted, not a rewrite of the control word during a
      // count.
      if (counting && (!counting_ || kClear.in(value))) NoteStart();
      return Run(count, counting);
    }
    case kValue:
      return;
    case kTarget:
      set_reg(kTarget, value);
      // The count goes on unchanged; Run() only moves the expiry to the new target.
      return Run(Count(), counting_);
    case kInterruptStatus:
      set_reg(kInterruptStatus, reg(kInterruptStatus) & ~value);
      return Update();
    default:
      set_reg(offset, value);
      // The interrupt enable word lands here, and it can change the line.
      return Update();
  }
}

void IspTimer::ExternalTrigger(uint32_t source, bool falling) {
  const uint32_t config = reg(kConfig);
  if (!kEnable.in(reg(kControl)) || !kExternalTrigger.in(config)) return;
  if (kTriggerSource.in(config) != source || kTriggerEdge.in(config) != falling) return;
  // A matching edge restarts from 0 even when the timer is already counting.
  NoteStart();
  Run(0, true);
}

void IspTimer::NoteStart() {
  const uint32_t target = reg(kTarget);
  // A target of 0 is a full turn, as Schedule() has it from a count of 0.
  const uint64_t counts = target != 0 ? target : uint64_t{1} << 32;
  starts_.push_back({.at = board_.now(),
                     .target = target,
                     .divisor = divisor(),
                     .autoReload = kAutoReload.in(reg(kConfig)),
                     .period = Duration(counts * divisor() * 1'000'000'000 / kClockHz)});
}

void IspTimer::Update() { line_.Set((reg(kInterruptStatus) & reg(kInterruptEnable)) != 0); }

void IspTimer::Reset() {
  for (uint32_t offset = 0; offset < kStride; offset += sizeof(uint32_t)) set_reg(offset, 0);
  counting_ = false;
  // A pending expiry would set the status bit again after the reset. The noted starts are kept.
  expiry_.Stop();
  Update();
}

IspTimers::IspTimers(Board& board, Storage& storage) {
  for (unsigned index = 0; index < kCount; ++index) {
    timers_[index] = std::make_unique<IspTimer>(board, storage, kOffsetInBlock + kStride * index);
  }
}

bool IspTimers::Holds(uint64_t offset) {
  return offset >= kOffsetInBlock && offset < kOffsetInBlock + kStride * kCount;
}

uint32_t IspTimers::Read(uint64_t offset) {
  // Holds() must be true for the offset, or this wraps. Two strides and 4 bytes into the timers is
  // register 4 of timer 2.
  const uint64_t relative = offset - kOffsetInBlock;
  return timer(relative / kStride).Read(relative % kStride);
}

void IspTimers::Write(uint64_t offset, uint32_t value) {
  const uint64_t relative = offset - kOffsetInBlock;
  timer(relative / kStride).Write(relative % kStride, value);
}

void IspTimers::Reset() {
  for (auto& each : timers_) each->Reset();
}

}  // namespace rig::camera
