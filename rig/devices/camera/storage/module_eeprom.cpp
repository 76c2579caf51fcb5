/*
 * Each transfer's state lives in the last log entry: the first start adds it, the bytes that
 * follow update it, and a repeated start keeps it, so a refusal holds until the stop.
 */
#include "rig/devices/camera/storage/module_eeprom.h"

#include <algorithm>

namespace rig::camera {

namespace {

uint32_t CapacityOf(std::span<const uint8_t> image) {
  // An image of four bytes or fewer lacks this byte and gets the large capacity.
  const bool small =
      image.size() > ModuleEeprom::kCapacityByte && image[ModuleEeprom::kCapacityByte] > 0x3F;
  return small ? ModuleEeprom::kSmallCapacity : ModuleEeprom::kLargeCapacity;
}

}  // namespace

ModuleEeprom::ModuleEeprom(const Board& board, std::span<const uint8_t> image)
    : board_(board), bytes_(CapacityOf(image), 0xFF) {
  std::copy_n(image.begin(), std::min<size_t>(image.size(), bytes_.size()), bytes_.begin());
}

// Kept one higher since 0 means none: 1 is stored as 2, so the next transfer lowers it to 1 and
// the one after is refused.
void ModuleEeprom::NackTransfer(unsigned after) { nack_in_ = after + 1; }

bool ModuleEeprom::Start(bool read) {
  if (!in_transfer_) {
    in_transfer_ = true;
    const bool refused = nack_in_ != 0 && --nack_in_ == 0;
    log_.push_back({.at = board_.now(),
                    .address = address_,
                    .written = 0,
                    .read = 0,
                    .acknowledged = !refused});
  }
  Transfer& transfer = log_.back();
  if (!transfer.acknowledged) return false;
  address_bytes_due_ = read ? 0 : 2;
  if (read && transfer.read == 0 && transfer.written == 0) transfer.address = address_;
  return true;
}

bool ModuleEeprom::Write(uint8_t byte) {
  if (!in_transfer_ || !log_.back().acknowledged) return false;
  Transfer& transfer = log_.back();
  if (address_bytes_due_ > 0) {
    // At 16 KiB, 0x40 gives 0x4000, which wraps to 0, and 0x01 then makes the address 1.
    address_ = address_bytes_due_-- == 2 ? uint32_t{byte} << 8 : (address_ & 0xFF00) | byte;
    address_ %= capacity();
    transfer.address = address_;
    return true;
  }
  bytes_[address_] = byte;
  Advance();
  ++transfer.written;
  return true;
}

uint8_t ModuleEeprom::Read() {
  if (!in_transfer_ || !log_.back().acknowledged) return 0xFF;
  const uint8_t value = bytes_[address_];
  Advance();
  ++log_.back().read;
  return value;
}

void ModuleEeprom::Stop() { in_transfer_ = false; }

}  // namespace rig::camera
