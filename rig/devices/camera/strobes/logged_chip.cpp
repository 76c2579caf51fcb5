/*
 * Collects the bytes of a write between Start and Stop, passing them on to the register chip as
 * they arrive, and logs them as one timed entry at Stop.
 */
#include "rig/devices/camera/strobes/logged_chip.h"

#include "rig/board/board.h"

namespace rig::camera {

std::vector<std::vector<uint8_t>> LoggedRegisterChip::WritesTo(uint32_t reg) const {
  std::vector<std::vector<uint8_t>> found;
  for (const RegisterWrite& w : writes_) {
    if (w.reg == reg) found.push_back(w.bytes);
  }
  return found;
}

std::vector<uint8_t> LoggedRegisterChip::ValuesOf(uint32_t reg) const {
  std::vector<uint8_t> values;
  for (const RegisterWrite& w : writes_) {
    // A transaction from register 3 with three bytes covers 3 to 5, so register 5 takes bytes[2].
    if (reg >= w.reg && reg < w.reg + w.bytes.size()) values.push_back(w.bytes[reg - w.reg]);
  }
  return values;
}

bool LoggedRegisterChip::Start(bool read) {
  // A refused read returns before the base class sees it and uses up one refusal.
  if (read && refused_reads_ > 0) {
    --refused_reads_;
    return false;
  }
  if (!read) pending_.clear();
  writing_ = !read;
  return I2cRegisterChip::Start(read);
}

bool LoggedRegisterChip::Write(uint8_t byte) {
  pending_.push_back(byte);
  return I2cRegisterChip::Write(byte);
}

void LoggedRegisterChip::Stop() {
  // A bare sub-address selects a register for a read: no write.
  if (writing_ && pending_.size() > address_bytes_) {
    uint32_t reg = 0;
    // The register address arrives high byte first.
    for (unsigned i = 0; i < address_bytes_; ++i) reg = reg << 8 | pending_[i];
    writes_.push_back({board_.now(), reg, {pending_.begin() + address_bytes_, pending_.end()}});
  }
  pending_.clear();
  writing_ = false;
  I2cRegisterChip::Stop();
}

}  // namespace rig::camera
