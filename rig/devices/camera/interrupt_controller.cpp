/*
 * Keeps a level and a mask bit for each source and drives the output from both, gated by the hold,
 * configuration and timer routing registers. Writes go through Decode(), which turns mask and
 * unmask registers into a set of sources to change; other writes are simply stored. Reading the
 * event register takes the lowest deliverable source and masks it, so it stays quiet until
 * software unmasks it. Whatever changes levels, masks or registers must end in Update(), or the
 * output goes stale.
 */
#include "rig/devices/camera/interrupt_controller.h"

namespace rig::camera {
namespace {

using namespace bsp::wire::controller;
using namespace bsp::wire::interrupt;

/// Which of the consecutive mask words from `first` on `offset` is.
std::optional<unsigned> WordAt(uint64_t offset, uint64_t first) {
  // An offset below `first` wraps to a huge word number, so the one comparison rejects both sides
  // of the range.
  const uint64_t word = (offset - first) / sizeof(uint32_t);
  return word < kMaskWords ? std::optional<unsigned>(word) : std::nullopt;
}

uint32_t EventOf(int number) {
  if (number < kLines) return kEventKind.of(EventKind::kLine) | kEventNumber.of(number);
  if (number >= kFirstMailboxEvent) {
    return kEventKind.of(EventKind::kMailbox) | kEventNumber.of(number - kFirstMailboxEvent);
  }
  return kEventKind.of(EventKind::kTimer) |
         (number == kPhysicalTimer ? kPhysicalTimerSource : kVirtualTimerSource);
}

}  // namespace

InterruptController::InterruptController() : Storage(kSize) { Reset(); }

// Levels are kept, since they belong to the connected devices; a high input is delivered once the
// hold, configuration and masks allow it.
void InterruptController::Reset() {
  Wipe();
  Poke32(kHold, kHoldAll.mask());
  masked_.set();
  Update();
}

void InterruptController::Connect(int number, Line& line) {
  line.Connect([this, number](bool level) { SetInput(number, level); });
}

void InterruptController::SetInput(int number, bool level) {
  levels_.set(number, level);
  Update();
}

InterruptController::Sources InterruptController::Deliverable() const {
  // Every bit of kDeliverAll has to be set; some of them are not enough.
  if (kHoldAll.in(Peek32(kHold)) || (Peek32(kConfiguration) & kDeliverAll) != kDeliverAll)
    return {};
  Sources sources = levels_ & ~masked_;
  if (kTimerRoute.in(Peek32(kTimerRouting)) != kTimerRouteToCore) sources.reset(kPhysicalTimer);
  if (kTimerRoute.in(Peek32(kTimerRouting + kVirtualTimerOffset)) != kTimerRouteToCore) {
    sources.reset(kVirtualTimer);
  }
  return sources;
}

// With sources 5 and 9 deliverable, successive reads name 5, then 9, then return 0. The check for
// none also guarantees that the search below ends.
uint32_t InterruptController::TakeEvent() {
  const Sources sources = Deliverable();
  if (sources.none()) return 0;
  int number = 0;
  while (!sources[number]) ++number;
  masked_.set(number);
  Update();
  return EventOf(number);
}

/// The last word written, with each event's bit as its mask stands now.
uint32_t InterruptController::MailboxMaskWord() const {
  uint32_t word = Peek32(kMailboxMask);
  for (int index = 0; index < kMailboxEvents; ++index) {
    const bool masked = masked_[kFirstMailboxEvent + index];
    word = masked ? word | kMailboxBits[index] : word & ~kMailboxBits[index];
  }
  return word;
}

uint64_t InterruptController::Read(uint64_t offset, unsigned size) {
  if (offset == kEvent) return TakeEvent();
  if (offset == kMailboxMask && size == sizeof(uint32_t)) return MailboxMaskWord();
  if (const auto word = WordAt(offset, kMaskSet)) {
    // Shifts the wanted word down and cuts it to 32 bits first, because to_ulong() throws if
    // higher bits remain.
    return (masked_ >> *word * kLinesPerWord & Sources(UINT32_MAX)).to_ulong();
  }
  return Peek(offset, size);
}

std::optional<InterruptController::MaskChange> InterruptController::Decode(uint64_t offset,
                                                                           uint32_t value) {
  // Ones for the plain lines only, so that a mask word cannot reach the timers and mailbox events
  // that share the bitset.
  const Sources own_lines = ~(Sources().set() << kLines);
  for (const bool masked : {true, false}) {
    if (const auto word = WordAt(offset, masked ? kMaskSet : kMaskClear)) {
      return MaskChange{Sources(value) << *word * kLinesPerWord & own_lines, masked};
    }
    const uint64_t timer = masked ? kTimerMask : kTimerUnmask;
    if (offset == timer || offset == timer + kVirtualTimerOffset) {
      const int number = offset == timer ? kPhysicalTimer : kVirtualTimer;
      // Without kTimerEvent the set is empty: the write changes no mask, yet still counts as
      // decoded and is not stored.
      return MaskChange{Sources().set(number, kTimerEvent.in(value)), masked};
    }
    if (offset == (masked ? kMailboxMask : kMailboxUnmask)) {
      Sources events;
      for (int index = 0; index < kMailboxEvents; ++index) {
        events.set(kFirstMailboxEvent + index, (value & kMailboxBits[index]) != 0);
      }
      return MaskChange{events, masked};
    }
  }
  return std::nullopt;
}

void InterruptController::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (const auto change = Decode(offset, value)) {
    // Only sources named by a 1 change; the others keep their masks.
    masked_ = change->masked ? masked_ | change->sources : masked_ & ~change->sources;
    if (offset == kMailboxMask) Poke(offset, size, value);
  } else {
    Poke(offset, size, value);
  }
  // Needed for stored writes too, as the hold, configuration and routing words decide what is
  // deliverable.
  Update();
  if (const auto listener = on_write_.find(offset); listener != on_write_.end()) {
    listener->second(static_cast<uint32_t>(value));
  }
}

}  // namespace rig::camera
