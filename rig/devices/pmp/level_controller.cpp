/*
 * Models a level change in two halves: Write puts the code in the state register with the busy bit
 * and starts the domain's timer, and Settle, run by that timer, makes the code effective. Both
 * halves share the register storage, which carries the pending code between them. Each code that
 * takes effect is also logged with its time, which is what TimeAt works from.
 */
#include "rig/devices/pmp/level_controller.h"

#include <algorithm>

#include "kernel/dev/wire/qiv.h"

namespace rig {
namespace {

namespace wp = k4417pmp::wire::performance;

}  // namespace

LevelController::LevelController(Board& board, const std::string& name,
                                 uint64_t interrupt_controller)
    : Storage(wp::kLevelControllerSize),
      board_(board),
      interrupt_controller_(interrupt_controller) {
  for (uint32_t d = 0; d < kDomains; ++d)
    timers_[d] = std::make_unique<Timer>(board, [this, d] { Settle(d); });
  board.bus().AddDevice(name, wp::kLevelController, wp::kLevelControllerSize, *this);
}

uint64_t LevelController::StateOffset(uint32_t domain) const {
  return wp::kBankSize * wp::kDomainRegisters[domain].bank;
}

uint64_t LevelController::EventOffset(uint32_t domain) const {
  return StateOffset(domain) + wp::kDomainRegisters[domain].event_offset;
}

void LevelController::ForceCode(uint32_t domain, uint32_t code) {
  // A change still settling is dropped, or its timer would later log a second change. No done bit
  // is set and no line is raised on this path.
  timers_[domain]->Stop();
  codes_[domain] = code;
  Poke32(StateOffset(domain), code);
  changes_[domain].push_back({board_.now(), code});
}

// Each change lasts until the next one, and the last until `to`. With code 3 set at 10 us and code
// 5 at 40 us, code 3 within [20 us, 100 us) gives 20 us. Time before the first change counts for
// no code.
Duration LevelController::TimeAt(uint32_t domain, uint32_t code, Time from, Time to) const {
  Duration total{};
  const std::vector<Change>& changes = changes_[domain];
  for (size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].code != code) continue;
    const Time start = std::max(changes[i].time, from);
    const Time end = std::min(i + 1 < changes.size() ? changes[i + 1].time : to, to);
    if (end > start) total += end - start;
  }
  return total;
}

void LevelController::Settle(uint32_t domain) {
  const uint32_t code = wp::state::kCode.in(Peek32(StateOffset(domain)));
  codes_[domain] = code;
  changes_[domain].push_back({board_.now(), code});
  // Writing back the bare code clears the busy bit.
  Poke32(StateOffset(domain), code);
  const uint64_t events = EventOffset(domain);
  // The done bit is set before the line is raised, so a handler finds it there. It is set even
  // while the event is disabled.
  Poke32(events + wp::kEventStatus, Peek32(events + wp::kEventStatus) | wp::kChangeDone.mask());
  if (Peek32(events + wp::kEventEnable) & 1) {
    const uint32_t line = wp::kDomainRegisters[domain].line;
    board_.bus().Write32(interrupt_controller_ + kernel::wire::qiv::kRaise + 4 * (line / 32),
                         1u << (line % 32));
  }
}

uint64_t LevelController::Read(uint64_t offset, unsigned size) { return Peek(offset, size); }

void LevelController::Write(uint64_t offset, unsigned size, uint64_t value) {
  for (uint32_t d = 0; d < kDomains; ++d) {
    if (offset == StateOffset(d)) {
      const uint32_t code = wp::state::kCode.in(static_cast<uint32_t>(value));
      Poke32(offset, wp::state::kBusy.with(code, true));
      timers_[d]->Start(step_time_);
      return;
    }
    if (offset == EventOffset(d) + wp::kEventStatus) {
      Poke32(offset, Peek32(offset) & ~static_cast<uint32_t>(value));  // Write 1 to clear.
      return;
    }
  }
  Poke(offset, size, value);
}

}  // namespace rig
