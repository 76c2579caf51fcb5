/*
 * Models a power manager whose state and clock registers change over time without using timers. A
 * write stores the request and notes in changes_ when it completes; a later access to the same
 * register calls Settle, which applies the change if its time has come. Board time therefore
 * matters only when a register is touched. Other offsets go straight to the inherited storage.
 */
#include "rig/devices/kernel/power_manager.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig {
namespace {

namespace pmgr = kernel::wire::pmgr;
using namespace pmgr::power_state;

constexpr Duration kChangeTime = 2us;

}  // namespace

PowerManager::PowerManager(Board& board, const std::string& name, uint64_t base, uint64_t size,
                           std::span<const Domain> domains)
    : Storage(size), board_(board), domains_(domains.begin(), domains.end()) {
  board.bus().AddDevice(name, base, size, *this);
}

uint64_t PowerManager::StateRegister(uint32_t key) const {
  const auto found = std::ranges::find(domains_, key, &Domain::key);
  if (found == domains_.end()) Fail("the power manager has no domain %u", key);
  return found->power_state;
}

bool PowerManager::IsRegister(uint64_t offset, uint64_t Domain::* which) const {
  return std::ranges::find(domains_, offset, which) != domains_.end();
}

uint32_t PowerManager::ActualState(uint32_t key) {
  return kActual.in(Read(StateRegister(key), sizeof(uint32_t)));
}

void PowerManager::ForceState(uint32_t key, uint32_t state) {
  const uint64_t offset = StateRegister(key);
  // Without this, the next request would find the old entry, keep its deadline and complete too
  // early.
  changes_.erase(offset);
  Poke32(offset, kActual.with(kRequested.with(Peek32(offset), state), state));
}

void PowerManager::RaiseEvent(uint32_t key, base::Bit event) {
  const uint64_t offset = StateRegister(key);
  Poke32(offset, event.with(Peek32(offset), true));
}

void PowerManager::Settle(uint64_t offset) {
  const auto change = changes_.find(offset);
  if (change == changes_.end() || board_.now() < change->second) return;
  changes_.erase(change);
  const uint32_t word = Peek32(offset);
  // Both kinds of register share changes_, so the offset decides whether the requested state
  // becomes the actual one or the busy bit drops.
  Poke32(offset, IsRegister(offset, &Domain::power_state)
                     ? kActual.with(word, kRequested.in(word))
                     : pmgr::clock_control::kBusy.with(word, false));
}

uint64_t PowerManager::Read(uint64_t offset, unsigned size) {
  Settle(offset);
  return Peek(offset, size);
}

void PowerManager::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (IsRegister(offset, &Domain::power_state)) {
    WritePowerState(offset, value);
  } else if (IsRegister(offset, &Domain::clock_control)) {
    Poke32(offset, value | pmgr::clock_control::kBusy.mask());
    changes_[offset] = board_.now() + board_.Jitter(kChangeTime);
  } else {
    Poke(offset, size, value);
  }
}

void PowerManager::WritePowerState(uint64_t offset, uint32_t value) {
  // An overdue change must land before the new request overwrites the requested field; otherwise
  // its expired deadline would be applied to the new request.
  Settle(offset);
  const uint32_t old = Peek32(offset);
  const uint32_t kept = kActual.with(value, kActual.in(old));
  // Event flags clear where a one is written: flags 0b11 written with 0b01 leave 0b10. The actual
  // state is kept from the old word, so a write cannot set it.
  Poke32(offset, kEvents.with(kept, kEvents.in(old) & ~kEvents.in(value)));
  if (kRequested.in(value) != kActual.in(old)) {
    // try_emplace keeps the deadline of a change already under way, while a clock write starts its
    // wait afresh.
    changes_.try_emplace(offset, board_.now() + board_.Jitter(kChangeTime));
  }
}

}  // namespace rig
