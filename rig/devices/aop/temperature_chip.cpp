/*
 * Wraps each bus call of the base chip to record it: Start opens a record, Write and Read gather
 * its bytes, and Stop closes and files it.
 */
#include "rig/devices/aop/temperature_chip.h"

#include "rig/board/board.h"

namespace rig {

std::vector<HubTemperatureChip::Transfer> HubTemperatureChip::ReadsOf(uint32_t reg) const {
  std::vector<Transfer> found;
  for (const Transfer& t : transfers_) {
    if (t.read && t.reg == reg) found.push_back(t);
  }
  return found;
}

bool HubTemperatureChip::Start(bool read) {
  // A repeated start finds the record open, so selecting a register and then reading it becomes
  // one transfer with the first start's time.
  if (!open_) {
    open_ = true;
    current_ = {.start = board_.now()};
    written_.clear();
  }
  if (read) current_.read = true;
  return TukkoChip::Start(read);
}

bool HubTemperatureChip::Write(uint8_t byte) {
  written_.push_back(byte);
  return TukkoChip::Write(byte);
}

uint8_t HubTemperatureChip::Read() {
  // With no register written first, the read begins wherever the chip already points, so that is
  // noted before the first byte is read.
  if (current_.bytes.empty() && written_.empty()) current_.reg = selected();
  const uint8_t byte = TukkoChip::Read();
  current_.bytes.push_back(byte);
  return byte;
}

void HubTemperatureChip::Stop() {
  TukkoChip::Stop();
  if (!open_) return;
  open_ = false;
  current_.end = board_.now();
  // One-byte register addresses: the first byte written selects the register.
  if (!written_.empty()) current_.reg = written_.front();
  if (!current_.read && written_.size() > 1) {
    current_.bytes.assign(written_.begin() + 1, written_.end());
  }
  if (current_.read || written_.size() > 1) transfers_.push_back(current_);
}

}  // namespace rig
