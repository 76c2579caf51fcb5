/*
 * Drives clock and voltage domains to a requested level word in steps, each moving a domain by at
 * most one level. A request starts a step by writing state codes; the end of each change arrives
 * through OnEvent for domains with an interrupt line and through the OnPoll timer for the others.
 * Both lead to Complete, which starts the next step once the whole step has arrived and the
 * request is not yet met. The sleep path does the same work by busy waiting, and waking rebuilds
 * the level words from the registers.
 */
#include "k4417pmp/pmp/perf_state/perf_state.h"

#include <algorithm>

#include "hal/cpu.h"
#include "k4417pmp/wire/performance.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;

// Set in the debug word while a change runs, above the domain index in bits 0-3 and the code from
// bit 4. Domain 1 going to code 5 shows 0x151, then 0x051 when done; codes must stay below 16 to
// leave this bit free.
constexpr uint32_t kInProgressMark = 0x100;

}  // namespace

hal::Window PerfStateController::Bank(const PmDomain& domain) const {
  return registers().at(uint64_t{domain.bank} * wp::kBankSize);
}

uint32_t PerfStateController::ReadState(const PmDomain& domain) const {
  return Bank(domain).read32(domain.state_offset);
}

// Blocks the caller until the change ends, so only the sleep and resynchronise paths use it;
// normal steps rely on OnEvent and OnPoll.
void PerfStateController::WaitWhileBusy(const PmDomain& domain) const {
  while (wp::state::kBusy.in(ReadState(domain))) hal::relax();
}

// Translates the settled state code back to a level. A code that matches none of the domain's
// levels counts as level 0.
uint8_t PerfStateController::WaitForLevel(const PmDomain& domain) const {
  WaitWhileBusy(domain);
  const uint32_t code = wp::state::kCode.in(ReadState(domain));
  const uint8_t count = std::min<uint8_t>(domain.level_count, 3);
  for (uint8_t level = 0; level < count; ++level)
    if (domain.codes[level] == code) return level;
  return 0;
}

void PerfStateController::Debug(uint32_t value) const {
  if (debug_ != nullptr && debug_->is_mapped()) debug_->registers().write32(0, value);
}

MRL_status PerfStateController::Init(mrl_callback<> step_done) {
  // A controller without a window keeps its operations from reaching any register.
  MRL_TRY(MapRegisters());
  step_done_ = step_done;
  poll_ = {.callback = [](void* self) { static_cast<PerfStateController*>(self)->OnPoll(); },
           .argument = this};
  if (lines_ != nullptr) {
    for (const PmDomain& domain : domains_) {
      if (domain.interrupt_line == 0) continue;
      // All lines share one handler, which finds the domain by scanning the event registers.
      MRL_TRY(lines_->Attach(domain.interrupt_line,
                             mrl_interrupt_handler::To<&PerfStateController::OnEvent>(this)));
      // The change-done event is latched in the domain's event register.
      MRL_TRY(lines_->Configure(domain.interrupt_line, MRL_INTERRUPT_AUTO_ACKNOWLEDGE));
    }
  }
  // The debug register is optional: a failed mapping does not fail Init, and Debug checks for it.
  if (debug_ != nullptr) static_cast<void>(debug_->MapRegisters());
  // Comes last because it enables the lines, whose handlers must be attached by then.
  Resynchronise();
  return MRL_ST_OK;
}

void PerfStateController::Resynchronise() {
  if (!is_mapped()) return;
  LevelWord levels = 0;
  for (uint32_t i = 0; i < domains_.size(); ++i)
    levels = WithLevel(levels, i, WaitForLevel(domains_[i]));
  const kernel::InterruptsMasked masked;
  current_ = levels;
  in_progress_ = kNoLevelWord;
  requested_ = kNoLevelWord;
  for (const PmDomain& domain : domains_) {
    if (domain.interrupt_line == 0 || lines_ == nullptr) continue;
    const hal::Window events = Bank(domain).at(domain.event_offset);
    // Acknowledge a change-done event left from earlier before the line and the event are enabled,
    // so that it is not taken for a new one.
    events.write32(wp::kEventStatus, wp::kChangeDone.mask());
    lines_->Enable(domain.interrupt_line, true);
    events.write32(wp::kEventEnable, 1);
  }
}

void PerfStateController::Request(LevelWord word) {
  if (!is_mapped()) return;
  const kernel::InterruptsMasked masked;
  if (in_progress_ != kNoLevelWord) {
    // Only the newest word is kept; Complete picks it up when the running step ends.
    requested_ = word;
    return;
  }
  if (word == current_) return;
  requested_ = word;
  StartStep();
}

LevelWord PerfStateController::TargetOf(LevelWord current, LevelWord request) const {
  LevelWord target = current;
  for (uint32_t i = 0; i < domains_.size(); ++i) {
    const uint8_t now = LevelOf(current, i);
    const uint8_t wanted = LevelOf(request, i);
    // One level toward the request: from 0 to 2 the target is 1 now and 2 in the next step.
    if (wanted != now) target = WithLevel(target, i, wanted > now ? now + 1 : now - 1);
  }
  for (uint32_t i = 0; i < domains_.size(); ++i) {
    const PmDomain& domain = domains_[i];
    const uint32_t j = domain.dependent;
    if (j >= domains_.size() || LevelOf(target, i) == LevelOf(current, i)) continue;
    const uint8_t needed = domain.required_dependent[std::min<uint8_t>(LevelOf(target, i), 2)];
    // The dependent must already run the needed level, not just be heading there. With needs {0,
    // 1, 2} and both domains going from 0 to 1, this one waits a step while the dependent rises.
    if (LevelOf(current, j) < needed) {
      target = WithLevel(target, i, LevelOf(current, i));
    } else if (LevelOf(target, j) != LevelOf(current, j) && LevelOf(target, j) < needed) {
      // The dependent is high enough now but would drop too low for this domain's new level, so it
      // is held for this step.
      target = WithLevel(target, j, LevelOf(current, j));
    }
  }
  return target;
}

void PerfStateController::WriteCode(uint32_t index, uint8_t level, bool in_progress) {
  const PmDomain& domain = domains_[index];
  const uint8_t code = domain.codes[std::min<uint8_t>(level, 2)];
  const hal::Window bank = Bank(domain);
  bank.update32(domain.state_offset, wp::state::kCode, code);
  Debug(index | uint32_t{code} << 4 | (in_progress ? kInProgressMark : 0));
}

void PerfStateController::StartStep() {
  const LevelWord target = TargetOf(current_, requested_);
  bool poll = false;
  for (uint32_t i = 0; i < domains_.size(); ++i) {
    const uint8_t from = LevelOf(current_, i);
    const uint8_t to = LevelOf(target, i);
    if (from == to) continue;
    Announce(i, 0, from, to);
    WriteCode(i, to, true);
    if (domains_[i].interrupt_line == 0) poll = true;
  }
  // Set after the codes are written; Request keeps interrupts masked meanwhile, so OnEvent cannot
  // run in between.
  in_progress_ = target;
  if (poll) MRL_timer_call_after_ticks(&poll_, kFirstPoll);
}

void PerfStateController::Complete(uint32_t index) {
  const PmDomain& domain = domains_[index];
  const uint8_t from = LevelOf(current_, index);
  const uint8_t to = LevelOf(in_progress_, index);
  current_ = WithLevel(current_, index, to);
  Debug(index | uint32_t{domain.codes[std::min<uint8_t>(to, 2)]} << 4);
  Announce(index, 1, from, to);
  // Other domains of the step are still changing; the last to arrive goes on.
  if (current_ != in_progress_) return;
  // Cleared first, so that a step-done callback reading in_progress() finds no step. The callback
  // runs after each step, not only at the final level.
  in_progress_ = kNoLevelWord;
  step_done_();
  if (requested_ != kNoLevelWord && requested_ != current_) {
    StartStep();
  } else {
    requested_ = kNoLevelWord;
  }
}

void PerfStateController::OnEvent() {
  for (uint32_t i = 0; i < domains_.size(); ++i) {
    const PmDomain& domain = domains_[i];
    if (domain.interrupt_line == 0) continue;
    const hal::Window events = Bank(domain).at(domain.event_offset);
    if (!wp::kChangeDone.in(events.read32(wp::kEventStatus))) continue;
    // Acknowledge before Complete, which may start this domain's next change; clearing afterwards
    // could erase that change's event.
    events.write32(wp::kEventStatus, wp::kChangeDone.mask());
    if (in_progress_ != kNoLevelWord && LevelOf(in_progress_, i) != LevelOf(current_, i))
      Complete(i);
  }
}

void PerfStateController::OnPoll() {
  bool still_busy = false;
  // The word is tested on each round because Complete may end the step inside the loop.
  for (uint32_t i = 0; i < domains_.size() && in_progress_ != kNoLevelWord; ++i) {
    const PmDomain& domain = domains_[i];
    if (domain.interrupt_line != 0 || LevelOf(in_progress_, i) == LevelOf(current_, i)) continue;
    if (wp::state::kBusy.in(ReadState(domain))) {
      still_busy = true;
    } else {
      Complete(i);
    }
  }
  if (still_busy) MRL_timer_call_after_ticks(&poll_, kNextPoll);
}

void PerfStateController::LowerBeforeSleep() {
  if (!is_mapped()) return;
  // The timer and the events are stopped first, so that neither OnPoll nor OnEvent changes the
  // level words during the busy waiting below.
  MRL_timer_cancel(&poll_);
  for (const PmDomain& domain : domains_) {
    Bank(domain).at(domain.event_offset).write32(wp::kEventEnable, 0);
    if (domain.interrupt_line != 0 && lines_ != nullptr)
      lines_->Enable(domain.interrupt_line, false);
  }
  for (const PmDomain& domain : domains_) WaitWhileBusy(domain);
  // The current level is brought down between the passes, so that a domain at level 2 steps
  // through level 1 down to its floor.
  for (uint8_t level = 2; level >= 1; --level) {
    // Goes from the last domain to the first; the test comes before the decrement, so the unsigned
    // index ends after 0 without wrapping into the body.
    for (uint32_t k = static_cast<uint32_t>(domains_.size()); k-- > 0;) {
      const PmDomain& domain = domains_[k];
      // A domain at level 2 with floor 1 moves in the first pass and is skipped in the second.
      if (LevelOf(current_, k) != level || level <= domain.sleep_floor) continue;
      const uint8_t lower = level - 1;
      Announce(k, 0, level, lower);
      WriteCode(k, lower, true);
      WaitWhileBusy(domain);
      Debug(k | uint32_t{domain.codes[lower]} << 4);
      current_ = WithLevel(current_, k, lower);
      Announce(k, 1, level, lower);
    }
  }
  in_progress_ = kNoLevelWord;
  // A pending request is dropped here, so the levels wanted after waking must be requested again.
  requested_ = kNoLevelWord;
}

MRL_status PerfStateController::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                          mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(mrl_callback<>::From(argument, nullptr));
    case MRL_DEV_IDLE:
      LowerBeforeSleep();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      Resynchronise();
      return MRL_ST_OK;
    case kRequest:
      if (argument.pointer<const LevelWord>() == nullptr) return MRL_ST_BAD_ARGUMENT;
      // The word is passed by value, so the caller's pointer need only be valid during this call.
      Request(*argument.pointer<const LevelWord>());
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

}  // namespace k4417pmp
