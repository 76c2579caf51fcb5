/*
 * Serves 32-bit registers over a byte-wide bus: reads pick one byte out of a stored word, and
 * writes gather bytes until the fourth completes a word. Switching the oscillator starts a
 * countdown that reads of the interrupt register use up.
 */
#include "rig/devices/aop/codec.h"

namespace rig {
namespace {

constexpr uint32_t kWordMask = ~uint32_t{3};
// The lowest address holds the top byte: offset 0 shifts by 24, offset 2 by 8.
constexpr unsigned ShiftOf(uint32_t address) { return 8 * (3 - (address & 3)); }

}  // namespace

Cs42l77::Cs42l77() : I2cRegisterChip(4) {
  // Out of reset the codec runs on its RCO.
  words_[kDeviceIdRegister] = kDeviceId;
  words_[kBlockEnable] = kRcoEnable;
  words_[kClockSelect] = kSelectRco;
}

uint32_t Cs42l77::word(uint32_t address) const {
  const auto found = words_.find(address);
  return found != words_.end() ? found->second : 0;
}

unsigned Cs42l77::writes(uint32_t address) const {
  const auto found = writes_.find(address);
  return found != writes_.end() ? found->second : 0;
}

uint8_t Cs42l77::ReadRegister(uint32_t address) {
  const uint32_t at = address & kWordMask;
  uint32_t value = word(at);
  if (at == kCodecInterrupt) {
    // One read of the word is four bytes: the flag is taken with the first.
    if ((address & 3) == 0) {
      // With a setting of 3, three word reads show the flag and the fourth does not. A count of -1
      // is nonzero yet never decremented, so the flag stays up.
      showing_not_ready_ = unsettled_ != 0;
      if (unsettled_ > 0) --unsettled_;
    }
    if (showing_not_ready_) value |= kRcoNotReady;
  }
  return static_cast<uint8_t>(value >> ShiftOf(address));
}

void Cs42l77::WriteRegister(uint32_t address, uint8_t value) {
  const unsigned shift = ShiftOf(address);
  pending_ = (pending_ & ~(0xFFu << shift)) | uint32_t{value} << shift;
  // A write that stops before the last byte changes no register.
  if ((address & 3) == 3) Store(address & kWordMask, pending_);
}

void Cs42l77::Store(uint32_t address, uint32_t value) {
  ++writes_[address];
  if (address == kDeviceIdRegister) return;
  // Compares with the old word, so it must precede the store; rewriting the same enable bit starts
  // no new countdown.
  if (address == kBlockEnable && ((word(address) ^ value) & kRcoEnable) != 0) {
    unsettled_ = settle_reads_;
  }
  words_[address] = value;
}

}  // namespace rig
