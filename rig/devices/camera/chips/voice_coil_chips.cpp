/*
 * Turns bus transactions into lens codes. Bytes gather in a pending buffer until a stop logs them
 * and hands them to the chip's Written; a repeated start for reading passes them to Selected
 * instead, and they stay out of the log. Written decodes by chip kind, and what it finds ends in
 * Drive, PowerDown or a stored setting or register.
 */
#include "rig/devices/camera/chips/voice_coil_chips.h"

#include "rig/board/board.h"

namespace rig {
namespace {
constexpr uint32_t kDacBits = 0x3FF;
constexpr uint16_t kPowerDownBit = 0x8000;

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
}  // namespace

bool VoiceCoilChip::Start(bool read) {
  if (read && writing_) {
    Selected(pending_);
    pending_.clear();
  }
  writing_ = !read;
  return true;
}

bool VoiceCoilChip::Write(uint8_t byte) {
  pending_.push_back(byte);
  return true;
}

void VoiceCoilChip::Stop() {
  if (writing_ && !pending_.empty()) {
    writes_.push_back({board_.now(), pending_});
    Written(pending_);
  }
  pending_.clear();
  writing_ = false;
}

void VoiceCoilChip::Drive(uint32_t code) {
  // Any decoded position ends a power-down; no separate wake-up word is needed.
  powered_down_ = false;
  lens_.Drive(code);
}

void VoiceCoilChip::PowerDown() {
  powered_down_ = true;
  lens_.Drive(0);
}

uint8_t CommandWordVcm::Read() {
  // Counts from the last completed write, which resets `read_`, so the second byte of each pair
  // has an odd index.
  const bool second = read_++ % 2 == 1;
  return kind_ == Kind::kRohm64293 && queried_ && second ? 12 : 0;
}

void CommandWordVcm::Written(const std::vector<uint8_t>& bytes) {
  read_ = 0;
  if (bytes.size() == 1) {
    // Set only by a write that ends in a stop, and cleared by any other single byte. Longer writes
    // leave it as it is.
    queried_ = bytes[0] == 0xC0;
    return;
  }
  if (bytes.size() == 3) {
    last_setting_ = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
    return;
  }
  if (bytes.size() != 2) return;
  const uint16_t word = Word(bytes, 0);
  switch (kind_) {
    case Kind::kAd5820:
    case Kind::kDw9712:
    case Kind::kDw9717A:
      if ((word & kPowerDownBit) != 0) {
        PowerDown();
      } else if (kind_ == Kind::kDw9717A && (word & 0x4000) != 0) {
        last_setting_ = word;  // The DW9717A's mode word.
      } else {
        // The code sits in bits 4 to 13: 0x12CB gives 0x12C, or 300.
        Drive((word >> 4) & kDacBits);
      }
      return;
    case Kind::kRohm64241:
    case Kind::kRohm64290:
    case Kind::kRohm64742: {
      // The top six bits are the command and the low ten the code: 0xC5EF splits into 0xC400 and
      // 495.
      const uint16_t command = word & 0xFC00;
      if (command == 0xC000 || command == 0xC400 || command == 0xC800) {
        Drive(word & kDacBits);
      } else if (word == 0x4000) {
        PowerDown();
      } else {
        last_setting_ = word;
      }
      return;
    }
    case Kind::kRohm64293: {
      const uint16_t command = word & 0xF000;
      // Bit 11 has to be clear for a position: 0xD12C drives 300, while 0xD92C is only kept as a
      // setting.
      if (command == 0xD000 && (word & 0x0800) == 0) {
        Drive(word & kDacBits);
      } else if (command == 0x5000) {
        PowerDown();
      } else {
        last_setting_ = word;
      }
      return;
    }
  }
}

RegisterVcm::RegisterVcm(const Board& board, VcmLens& lens, Kind kind)
    : VoiceCoilChip(board, lens), kind_(kind) {
  switch (kind) {
    case Kind::kAd5816:
      identity_[0x00] = 0x24;
      registers_[0x01] = 0x06;  // A revision past the early ones.
      break;
    case Kind::kSx8750:
      identity_[0x00] = 0x01;
      identity_[0x01] = 0x40;
      break;
    case Kind::kStamfi:
      identity_[0x00] = 0x08;
      identity_[0x01] = 0x00;
      break;
    default:
      break;
  }
}

void RegisterVcm::Selected(const std::vector<uint8_t>& bytes) {
  selected_ = bytes.empty() ? 0 : bytes[0];
  byte_in_word_ = 0;
}

uint8_t RegisterVcm::Read() {
  // A 16-bit register chip's identity occupies the two bytes of register 0.
  const uint8_t reg = wide() ? static_cast<uint8_t>(2 * selected_ + byte_in_word_) : selected_;
  const auto fixed = identity_.find(reg);
  const uint8_t value = fixed != identity_.end() ? fixed->second : registers_[reg];
  if (!wide()) {
    ++selected_;
  } else if (++byte_in_word_ == 2) {
    byte_in_word_ = 0;
    ++selected_;
  }
  return value;
}

void RegisterVcm::Written(const std::vector<uint8_t>& bytes) {
  const uint8_t first = bytes[0];
  if (wide()) {
    // Each pair of bytes fills the next word register, high byte first; an odd byte at the end is
    // ignored.
    for (size_t at = 1; at + 1 < bytes.size(); at += 2) {
      const uint8_t reg = static_cast<uint8_t>(first + (at - 1) / 2);
      registers_[2 * reg] = bytes[at];
      registers_[2 * reg + 1] = bytes[at + 1];
      if (reg == 0x00) Drive(Word(bytes, at) & kDacBits);
    }
    Selected(bytes);
    return;
  }
  for (size_t at = 1; at < bytes.size(); ++at) registers_[first + at - 1] = bytes[at];
  selected_ = first;
  // True when the write reached both bytes of the 16-bit register at `reg`. The size includes the
  // sub-address: {0x03, 0x01, 0x23} gives 5 < 6 for register 3 and drives the coil, but without
  // its last byte 5 < 5 fails and the code stays.
  const auto covers = [&](uint8_t reg) { return first <= reg && reg + 2 < first + bytes.size(); };
  const auto value16 = [&](uint8_t reg) {
    return static_cast<uint16_t>(registers_[reg] << 8 | registers_[reg + 1]);
  };
  switch (kind_) {
    case Kind::kAd5816:
      if (covers(0x03)) Drive(value16(0x03) & kDacBits);
      break;
    case Kind::kAd5823:
      if (covers(0x04)) Drive(value16(0x04) & kDacBits);
      break;
    case Kind::kDw9718:
      if (first == 0x00 && (registers_[0x00] & 1) != 0) PowerDown();
      if (covers(0x02)) Drive(value16(0x02) & kDacBits);
      break;
    default:
      break;
  }
}

}  // namespace rig
