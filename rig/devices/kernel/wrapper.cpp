/*
 * Gathers timer, wrapper and external interrupts into the single interrupt input of a core. Each
 * source has a slot in one array, ordered timers, wrapper events, externals, and its level, latch
 * and mask are altered through Change, which refreshes the request bit and the core's input. The
 * firmware reads the event register to take the first request, which masks it, and later lifts the
 * mask by a register write.
 */
#include "rig/devices/kernel/wrapper.h"

#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wire/wrapper.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

namespace wire = kernel::wire;
namespace icu = wire::icu;
using wire::InterruptClass;

constexpr uint64_t kWindowSize = 0x64000;

}  // namespace

Wrapper::Wrapper(Core& core, uint64_t base, uint64_t cpu_control_base)
    : Storage(kWindowSize),
      core_(core),
      cpu_control_(core.board().bus().AddStorage(
          core.image().name + " CPU control", cpu_control_base, wire::cpu_control::kWindowSize)) {
  core.board().bus().AddDevice(core.image().name + " wrapper", base, kWindowSize, *this);
  // The identifiers must be in place before LosePower below, because Change looks at them to tell
  // wrapper events apart.
  const auto add = [this](mrl_interrupt_id id) { sources_[IndexOf(id)].id = id; };
  constexpr mrl_interrupt_id kVirtualTimer = wire::LocalTimerInterrupt(icu::kLinesPerTimerEvent);
  add(wire::kDecrementerInterrupt);
  add(kVirtualTimer);
  for (uint32_t i = 0; i < wire::kWrapperEventCount; ++i) add(wire::WrapperEvent(i));
  for (uint32_t i = 0; i < wire::kExternalLineCount; ++i) add(wire::ExternalInterrupt(i));
  LosePower();
  Connect(wire::kDecrementerInterrupt, core.physical_timer().output());
  Connect(kVirtualTimer, core.virtual_timer().output());
}

size_t Wrapper::IndexOf(mrl_interrupt_id id) {
  const uint32_t line = wire::LineOf(id);
  const InterruptClass kind = wire::ClassOf(id);
  if (kind == InterruptClass::kLocalTimer && line < wire::kLocalTimerLineCount) {
    // Several timer lines report as one event, so the lines of a group share one slot.
    return line / icu::kLinesPerTimerEvent;
  }
  if (kind == InterruptClass::kWrapperEvent && line < wire::kWrapperEventCount) {
    return kFirstEvent + line;
  }
  if (kind == InterruptClass::kExternal && line < wire::kExternalLineCount) {
    return kFirstExternal + line;
  }
  Fail("the wrapper has no interrupt %#x", id);
}

void Wrapper::Connect(mrl_interrupt_id id, Line& line) {
  // The slot is looked up once, so an unknown interrupt fails when it is connected and not when
  // its line first moves.
  line.Connect([this, index = IndexOf(id)](bool level) { Change(index, &Source::level, level); });
}

void Wrapper::SetLevel(mrl_interrupt_id id, bool level) {
  Change(IndexOf(id), &Source::level, level);
}

void Wrapper::Raise(mrl_interrupt_id id) { Change(IndexOf(id), &Source::latched, true); }

// Levels are left alone because they belong to the devices that drive them: a line still high
// requests again once its mask is lifted.
void Wrapper::LosePower() {
  Wipe();
  cpu_control_.Wipe();
  for (size_t index = 0; index < kSourceCount; ++index) {
    Change(index, &Source::latched, false);
    Change(index, &Source::masked, true);
  }
}

void Wrapper::Change(size_t index, bool Source::* flag, bool on) {
  Source& source = sources_[index];
  source.*flag = on;
  // Wrapper events are masked where they arise, not here.
  if (wire::ClassOf(source.id) == InterruptClass::kWrapperEvent) source.masked = false;
  // Either a high line or a latched edge is enough. A masked source keeps both and requests as
  // soon as it is unmasked.
  requests_[index] = (source.level || source.latched) && !source.masked;
  core_.SetIrq(requests_.any());
}

uint32_t Wrapper::TakeEvent() {
  // The lowest slot wins, so timers come before wrapper events and those before external lines.
  for (size_t index = 0; index < kSourceCount; ++index) {
    if (!requests_[index]) continue;
    ++sources_[index].times_taken;
    // Masking stops a line that is still high from being reported again before it is handled. A
    // wrapper event is the exception, as Change unmasks it at once.
    Change(index, &Source::masked, true);
    return sources_[index].id;
  }
  // Zero tells the firmware that nothing is requesting.
  return 0;
}

uint32_t Wrapper::MaskWord(uint32_t word) const {
  uint32_t mask = 0;
  for (uint32_t bit = 0; bit < wire::kBitsPerWord; ++bit) {
    mask |= base::Bit{bit}.of(sources_[kFirstExternal + word * wire::kBitsPerWord + bit].masked);
  }
  return mask;
}

uint64_t Wrapper::Read(uint64_t offset, unsigned size) {
  if (offset == icu::kEvent) return TakeEvent();
  // The set and clear registers both read back the current mask.
  for (const uint32_t first : {icu::kMaskSet, icu::kMaskClear}) {
    if (const auto word = wire::WordIndex(offset, first, icu::kMaskWords)) return MaskWord(*word);
  }
  for (size_t timer = 0; timer < kFirstEvent; ++timer) {
    if (offset == icu::kTimerMaskSet[timer] || offset == icu::kTimerMaskClear[timer]) {
      return sources_[timer].masked ? icu::kTimerMask : 0;
    }
  }
  return Storage::Read(offset, size);
}

// Only the ones in `bits` act; zeros leave their lines as they are. The result tells Write whether
// the offset was one of these registers.
bool Wrapper::WriteLineBits(uint64_t offset, uint32_t bits) {
  struct Effect {
    uint32_t first;
    bool Source::* flag;
    bool on;
  };
  // An acknowledge drops only the latch, so a line that is still high goes on requesting.
  static constexpr Effect kEffects[] = {{icu::kPendingSet, &Source::latched, true},
                                        {icu::kAcknowledge, &Source::latched, false},
                                        {icu::kMaskSet, &Source::masked, true},
                                        {icu::kMaskClear, &Source::masked, false}};
  for (const Effect& effect : kEffects) {
    const auto word = wire::WordIndex(offset, effect.first, icu::kMaskWords);
    if (!word) continue;
    for (const unsigned bit : base::SetBits(bits)) {
      Change(kFirstExternal + *word * wire::kBitsPerWord + bit, effect.flag, effect.on);
    }
    return true;
  }
  return false;
}

void Wrapper::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (WriteLineBits(offset, value)) return;
  // Without the timer mask bit in the value the loop does not run, and the write is merely stored.
  for (size_t timer = 0; timer < kFirstEvent && (value & icu::kTimerMask); ++timer) {
    if (offset == icu::kTimerMaskSet[timer]) Change(timer, &Source::masked, true);
    if (offset == icu::kTimerMaskClear[timer]) Change(timer, &Source::masked, false);
  }
  Storage::Write(offset, size, value);
}

}  // namespace rig
