/*
 * Resolves each pin's level from its register, its outside driver and its pull, then passes it on
 * to the lines that other chips listen to. Drive and register writes both lead to Evaluate, which
 * compares the new level with the one last put on the wire, records interrupts in the pending
 * registers and lets UpdateInterrupt set the group's line.
 */
#include "rig/devices/kernel/gpio.h"

#include "kernel/dev/wire/bit_array.h"

namespace rig {
namespace {

namespace gpio = kernel::wire::gpio;
using namespace gpio::pin;
using gpio::Mode;

// Level modes ignore `before`, so they report at each evaluation while the level stands; edge
// modes need a difference between the two.
bool Interrupts(Mode mode, bool before, bool now) {
  switch (mode) {
    case Mode::kInterruptHigh:
      return now;
    case Mode::kInterruptLow:
      return !now;
    case Mode::kInterruptRising:
      return now && !before;
    case Mode::kInterruptFalling:
      return before && !now;
    case Mode::kInterruptBothEdges:
      return before != now;
    default:
      return false;
  }
}

}  // namespace

GpioController::GpioController(Board& board, const std::string& name, uint64_t base)
    : Storage(gpio::kWindowSize) {
  board.bus().AddDevice(name, base, gpio::kWindowSize, *this);
  for (uint32_t pin = 0; pin < gpio::kPinCount; ++pin) {
    // With no group assigned, Evaluate records no interrupt for the pin until its register is
    // written.
    Poke32(gpio::PinRegister(pin), kGroup.of(gpio::kNoGroup));
  }
}

void GpioController::Drive(uint32_t pin, std::optional<bool> level) {
  pins_.at(pin).driven = level;
  Evaluate(pin);
}

void GpioController::Connect(uint32_t pin, Line& line) {
  // Takes over the line's present level now, rather than waiting for its next report.
  Drive(pin, line.level());
  line.Connect([this, pin](bool level) { Drive(pin, level); });
}

uint32_t GpioController::PinRegister(uint32_t pin) const { return Peek32(gpio::PinRegister(pin)); }

// In output mode the register wins over any outside driver. Otherwise the driver counts, and the
// pull decides only when there is none; with no pull-up the pin reads low.
bool GpioController::LevelOf(uint32_t pin) const {
  const uint32_t word = PinRegister(pin);
  if (kMode.as<Mode>(word) == Mode::kOutput) return kLevel.in(word);
  return pins_[pin].driven.value_or(kPull.in(word) == kPullUp || kPull.in(word) == kPullUpStrong);
}

void GpioController::Evaluate(uint32_t pin) {
  const uint32_t word = PinRegister(pin);
  const uint32_t group = kGroup.in(word);
  const bool level = LevelOf(pin);
  // The wire still holds the previous level here, so it must not be set before this comparison or
  // edges would be lost.
  if (group != gpio::kNoGroup && Interrupts(kMode.as<Mode>(word), pins_[pin].wire.level(), level)) {
    const uint32_t pending = gpio::PendingRegister(group, pin / gpio::kPinsPerBank);
    Poke32(pending, Peek32(pending) | kernel::wire::MaskOfBit(pin));
    UpdateInterrupt(group);
  }
  pins_[pin].wire.Set(level);
  pins_[pin].peripheral_input.Set(level && kPeripheral.in(word) != 0);
}

void GpioController::UpdateInterrupt(uint32_t group) {
  uint32_t any = 0;
  for (uint32_t bank = 0; bank < gpio::kBankCount; ++bank) {
    any |= Peek32(gpio::PendingRegister(group, bank));
  }
  interrupts_[group].Set(any != 0 && Peek32(gpio::kInterruptEnable) != 0);
}

uint64_t GpioController::Read(uint64_t offset, unsigned size) {
  const auto pin = kernel::wire::WordIndex(offset, gpio::PinRegister(0), gpio::kPinCount);
  // The level bit comes from the wire, not from storage, so an input shows what is driven onto it.
  return pin ? kLevel.with(PinRegister(*pin), pins_[*pin].wire.level()) : Peek(offset, size);
}

void GpioController::Write(uint64_t offset, unsigned size, uint64_t value) {
  using kernel::wire::WordIndex;
  for (uint32_t group = 0; group < gpio::kGroupCount; ++group) {
    const auto bank = WordIndex(offset, gpio::PendingRegister(group, 0), gpio::kBankCount);
    if (!bank) continue;
    // Writing ones clears pending bits. Edge modes stay clear in the evaluation that follows,
    // since the wire already has the current level.
    Poke32(offset, Peek32(offset) & ~value);
    // A level that still stands interrupts again.
    for (const unsigned bit : base::SetBits(value)) Evaluate(*bank * gpio::kPinsPerBank + bit);
    UpdateInterrupt(group);
    return;
  }
  Poke(offset, size, value);
  // Reconfiguring can itself interrupt: switching a high pin to the high-level mode makes it
  // pending at once.
  if (const auto pin = WordIndex(offset, gpio::PinRegister(0), gpio::kPinCount)) Evaluate(*pin);
}

}  // namespace rig
