/*
 * Writes are stored byte by byte and acted on when the last byte of a 32-bit word arrives. That
 * word then drives a small state machine, whose start path depends on the arm state in the status
 * register at that moment. A started measurement is just a ready time, compared with the board's
 * clock when the ready register is read.
 */
#include "rig/devices/camera/strobes/zelkor_chip.h"

#include "q6isp/drivers/CAPACITY/wire/zelkor.h"
#include "rig/board/board.h"

namespace rig::camera {

namespace {

constexpr uint32_t kWordSpan = 0x20;

}  // namespace

ZelkorChip::ZelkorChip(const Board& board) : LoggedRegisterChip(board, 2) {
  SetWord(zelkor::reg::kIdentity, zelkor::kIdentity);
}

void ZelkorChip::SetWord(uint16_t reg, uint32_t value) {
  for (unsigned n = 0; n < 4; ++n) (*this)[reg + n] = static_cast<uint8_t>(value >> (24 - 8 * n));
}

uint32_t ZelkorChip::Word(uint16_t reg) {
  uint32_t value = 0;
  for (unsigned n = 0; n < 4; ++n) value = value << 8 | (*this)[reg + n];
  return value;
}

void ZelkorChip::SetOtp(std::span<const uint8_t> record) {
  for (size_t n = 0; n < record.size(); ++n) {
    // Byte 70 of the record is byte 6 of block 1, at 0x4000 + 0x200 + 6 = 0x4206.
    const uint32_t block = static_cast<uint32_t>(n / zelkor::kOtpBlockBytes);
    (*this)[zelkor::reg::kOtpBase + zelkor::reg::kOtpStride * block + n % zelkor::kOtpBlockBytes] =
        record[n];
  }
}

uint8_t ZelkorChip::ReadRegister(uint32_t address) {
  // Words are big-endian, so bit 0 is in the fourth byte; it is worked out here, not stored.
  if (address == zelkor::reg::kReady + 3u) {
    return measuring_ && board_.now() >= ready_at_ ? 1 : 0;
  }
  return I2cRegisterChip::ReadRegister(address);
}

void ZelkorChip::WriteRegister(uint32_t address, uint8_t value) {
  I2cRegisterChip::WriteRegister(address, value);
  // Words start at multiples of 0x20, so a write to 0x88A3 completes the word at 0x88A0.
  if (address % kWordSpan != 3) return;
  const auto reg = static_cast<uint16_t>(address - 3);
  WordWritten(reg, Word(reg));
}

void ZelkorChip::WordWritten(uint16_t reg, uint32_t value) {
  const bool armed = zelkor::status::kArmState.in(Word(zelkor::reg::kStatus)) != 0;
  switch (reg) {
    case zelkor::reg::kKey:
      if (value == zelkor::kKeyWord) ++key_writes_;
      break;
    case zelkor::reg::kStartA:
      start_a_ = value == zelkor::kMeasureWord;
      if (!start_a_) measuring_ = false;
      break;
    case zelkor::reg::kStartB:
      start_b_ = value == zelkor::kMeasureWord;
      if (!start_b_) measuring_ = false;
      // Only this write starts an unarmed chip, so start A must already hold the measure word.
      if (!armed && start_a_ && start_b_) StartMeasurement();
      break;
    case zelkor::reg::kCommand0:
      command0_ = value == zelkor::kCommandWord0;
      break;
    case zelkor::reg::kCommand1:
      if (armed && command0_ && value == zelkor::kCommandWord1) StartMeasurement();
      // Any word here uses up the first command, so each armed start needs both again.
      command0_ = false;
      break;
    default:
      break;
  }
}

void ZelkorChip::StartMeasurement() {
  measuring_ = true;
  ready_at_ = board_.now() + delay_;
  ++measurements_;
}

}  // namespace rig::camera
