/*
 * Models the supply's registers and output voltages for the rig. Start, Write and Stop pass the
 * bus traffic to the base class and gather each write's bytes beside it, so that Stop can log the
 * transaction as a whole. The ReadRegister and WriteRegister overrides decide which addresses act
 * differently from plain storage.
 */
#include "rig/devices/camera/chips/cd3710_chip.h"

#include "q6isp/drivers/ADC-DAC/wire/cd3710.h"
#include "rig/board/board.h"

namespace rig {
namespace {

namespace cd3710 = q6isp::wire::cd3710;

constexpr uint32_t kRegisters = 0x100;
constexpr uint32_t kStatusBytes = 3;

bool IsStatus(uint32_t address) {
  return address >= cd3710::kStatus && address < cd3710::kStatus + kStatusBytes;
}

}  // namespace

Cd3710Chip::Cd3710Chip(const Board& board) : I2cRegisterChip(1), board_(board) { PowerUp(); }

// Clears the array directly, because a zero sent through WriteRegister would clear no status bit.
// The maxima and the write log survive.
void Cd3710Chip::PowerUp() {
  for (uint32_t address = 0; address < kRegisters; ++address) (*this)[address] = 0;
  waking_ = true;
}

void Cd3710Chip::SetMaxima(uint8_t vpos, uint16_t vneg) {
  vpos_max_ = vpos;
  // The code has nine bits; higher ones are dropped, so 0x200 becomes 0.
  vneg_max_ = vneg & 0x1FF;
}

void Cd3710Chip::RaiseStatus(uint8_t first, uint8_t second, uint8_t third) {
  (*this)[cd3710::kStatus] |= first;
  (*this)[cd3710::kStatus + 1] |= second;
  (*this)[cd3710::kStatus + 2] |= third;
}

std::optional<int> Cd3710Chip::vpos_millivolts() {
  if (!cd3710::kVposOn.in((*this)[cd3710::kOutputControl])) return std::nullopt;
  return cd3710::kVposBaseMillivolts + cd3710::kVposStepMillivolts * (*this)[cd3710::kVposCode];
}

std::optional<int> Cd3710Chip::vneg_millivolts() {
  if (!cd3710::kVnegOn.in((*this)[cd3710::kOutputControl])) return std::nullopt;
  // Bit 8 sits in the first byte and the low eight in the second: the bit set and 0x2C give 0x12C
  // = 300.
  const int code = (cd3710::kCodeBit8.in((*this)[cd3710::kVnegCode]) ? 0x100 : 0) |
                   (*this)[cd3710::kVnegCode + 1];
  return cd3710::kVnegBaseMillivolts - cd3710::kVnegStepMillivolts * code;
}

bool Cd3710Chip::Start(bool read) {
  // The first address is refused whether it reads or writes, and is forgotten before any
  // transaction state changes.
  if (waking_) {
    waking_ = false;
    return false;
  }
  if (!read) pending_.clear();
  // A repeated start for a read ends the writing state, so the sub-address sent before it is not
  // logged.
  writing_ = !read;
  return I2cRegisterChip::Start(read);
}

bool Cd3710Chip::Write(uint8_t byte) {
  pending_.push_back(byte);
  return I2cRegisterChip::Write(byte);
}

void Cd3710Chip::Stop() {
  // A bare sub-address selects a register for a read: no write.
  if (writing_ && pending_.size() > 1) {
    // The first byte is the sub-address, the rest the data. The entry carries the time of the
    // stop, and the bytes as sent even where the register ignores them.
    writes_.push_back({board_.now(), pending_[0], {pending_.begin() + 1, pending_.end()}});
  }
  pending_.clear();
  writing_ = false;
}

uint8_t Cd3710Chip::ReadRegister(uint32_t address) {
  switch (address) {
    case cd3710::kIdentity:
    case cd3710::kIdentity + 1:
      return kIdentity[address - cd3710::kIdentity];
    case cd3710::kVposMax:
      return vpos_max_;
    case cd3710::kVnegMax:
      return static_cast<uint8_t>(vneg_max_ >> 8);
    case cd3710::kVnegMax + 1:
      return static_cast<uint8_t>(vneg_max_);
    default:
      return I2cRegisterChip::ReadRegister(address);
  }
}

void Cd3710Chip::WriteRegister(uint32_t address, uint8_t value) {
  switch (address) {
    case cd3710::kIdentity:
    case cd3710::kIdentity + 1:
    case cd3710::kVposMax:
    case cd3710::kVnegMax:
    case cd3710::kVnegMax + 1:
      return;
    default:
      // With 0x05 raised, writing 0x04 leaves 0x01, and writing 0 changes nothing.
      if (IsStatus(address)) {
        (*this)[address] &= static_cast<uint8_t>(~value);
      } else {
        I2cRegisterChip::WriteRegister(address, value);
      }
  }
}

}  // namespace rig
