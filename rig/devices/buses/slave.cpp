/*
 * Carries I2C transactions from a master to the attached chips and gives the chip models their
 * byte handling. The bus remembers the chip that its last start addressed and passes bytes and the
 * stop there; in a general call, writes and the stop go to every chip. A register chip acts on
 * each byte as it comes, while the block chip gathers a transaction and judges a write at the
 * stop.
 */
#include "rig/devices/buses/slave.h"

#include <utility>

#include "base/bits.h"

namespace rig {

void I2cBus::Detach(uint8_t address) {
  const auto node = slaves_.extract(address);
  // Otherwise a later byte or stop would still go to the chip that was taken off the bus.
  if (node && node.mapped() == current_) current_ = nullptr;
}

bool I2cBus::Start(uint8_t address_byte) {
  if (address_byte >> 1 == 0) {
    Stop();
    busy_ = general_call_ = true;
    bool acknowledged = false;
    for (const auto& [address, slave] : slaves_) acknowledged |= slave->Start(false);
    return acknowledged;
  }
  const auto found = slaves_.find(address_byte >> 1);
  I2cSlave* addressed = found != slaves_.end() ? found->second : nullptr;
  if (refusals_ > 0) {
    --refusals_;
    addressed = nullptr;
  }
  // A repeated start to the same chip sends no stop, which keeps the block chip's gathered command
  // for the read that follows. Stop clears the busy flag, so it has to run before the flag is set.
  if (addressed != current_ || general_call_) Stop();
  busy_ = true;
  current_ = addressed;
  return addressed != nullptr && addressed->Start(address_byte & 1);
}

bool I2cBus::Write(uint8_t byte) {
  if (!general_call_) return current_ != nullptr && current_->Write(byte);
  bool acknowledged = false;
  // The compound assignment does not short-circuit, so each chip gets the byte even after another
  // has acknowledged.
  for (const auto& [address, slave] : slaves_) acknowledged |= slave->Write(byte);
  return acknowledged;
}

void I2cBus::Stop() {
  busy_ = false;
  if (std::exchange(general_call_, false)) {
    for (const auto& [address, slave] : slaves_) slave->Stop();
  }
  if (I2cSlave* slave = std::exchange(current_, nullptr)) slave->Stop();
}

bool I2cRegisterChip::Start(bool read) {
  address_bytes_due_ = read ? 0 : address_bytes_;
  return true;
}

bool I2cRegisterChip::Write(uint8_t byte) {
  if (address_bytes_due_ > 0) {
    const bool first = address_bytes_due_-- == address_bytes_;
    // The first byte drops the old selection: with two address bytes, 0x12 then 0x34 selects
    // 0x1234.
    selected_ = (first ? 0 : selected_ << 8) | byte;
  } else {
    WriteRegister(selected_, byte);
    selected_ = RegisterAfter(selected_);
  }
  return true;
}

uint8_t I2cRegisterChip::Read() {
  uint8_t value = ReadRegister(selected_);
  if (bend_) value = bend_(selected_, value);
  selected_ = RegisterAfter(selected_);
  return value;
}

uint32_t I2cRegisterChip::RegisterAfter(uint32_t address) const {
  // Wraps within the address width: with one address byte, 0xFF is followed by 0.
  return (address + 1) & base::LowBits(8 * address_bytes_);
}

bool SpmiRegisterChip::Write(uint16_t address, std::span<const uint8_t> data) {
  for (const uint8_t byte : data) WriteRegister(address++, byte);
  return true;
}

bool SpmiRegisterChip::Read(uint16_t address, std::span<uint8_t> data) {
  for (uint8_t& byte : data) byte = ReadRegister(address++);
  return true;
}

}  // namespace rig

namespace rig {

uint8_t SmbusBlockChip::PacketErrorCode(std::span<const uint8_t> bytes) {
  uint8_t code = 0;
  for (const uint8_t byte : bytes) {
    code ^= byte;
    for (int bit = 0; bit < 8; ++bit) code = (code & 0x80) ? (code << 1) ^ 0x07 : code << 1;
  }
  return code;
}

bool SmbusBlockChip::Start(bool read) {
  written_.push_back(static_cast<uint8_t>(address_ << 1 | (read ? 1 : 0)));
  if (!read) return true;
  // A read continues the write of its command: [address, command, address | 1].
  if (written_.size() != 3) return false;
  const std::vector<uint8_t>& data = blocks_[written_[1]];
  reply_ = {static_cast<uint8_t>(data.size())};
  reply_.insert(reply_.end(), data.begin(), data.end());
  std::vector<uint8_t> covered = written_;
  covered.insert(covered.end(), reply_.begin(), reply_.end());
  // The code covers the three bytes sent as well as the reply. Spoiling inverts all its bits,
  // once.
  reply_.push_back(PacketErrorCode(covered) ^ (std::exchange(spoil_next_code_, false) ? 0xFF : 0));
  replied_ = 0;
  return true;
}

bool SmbusBlockChip::Write(uint8_t byte) {
  written_.push_back(byte);
  return true;
}

uint8_t SmbusBlockChip::Read() { return replied_ < reply_.size() ? reply_[replied_++] : 0xFF; }

void SmbusBlockChip::Stop() {
  const std::vector<uint8_t> bytes = std::exchange(written_, {});
  const bool was_read = !reply_.empty();
  reply_.clear();
  // A built reply is never empty, so it marks a read, which stores nothing. A lone address is a
  // probe and does not count as refused.
  if (was_read || bytes.size() < 2) return;
  // [address, command, count, data..., code]
  const bool whole = bytes.size() >= 4 && bytes[2] + 4u == bytes.size();
  if (!whole || PacketErrorCode(std::span(bytes).first(bytes.size() - 1)) != bytes.back()) {
    ++refused_writes_;
    return;
  }
  blocks_[bytes[1]].assign(bytes.begin() + 3, bytes.end() - 1);
}

}  // namespace rig
