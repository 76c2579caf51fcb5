#include "rig/devices/buses/slave.h"

#include <utility>

#include "base/bits.h"

namespace rig {

void I2cBus::Detach(uint8_t address) {
  const auto node = slaves_.extract(address);
  if (node && node.mapped() == current_) current_ = nullptr;
}

bool I2cBus::Start(uint8_t address_byte) {
  const auto found = slaves_.find(address_byte >> 1);
  I2cSlave* addressed = found != slaves_.end() ? found->second : nullptr;
  if (refusals_ > 0) {
    --refusals_;
    addressed = nullptr;
  }
  if (addressed != current_) Stop();
  busy_ = true;
  current_ = addressed;
  return addressed != nullptr && addressed->Start(address_byte & 1);
}

void I2cBus::Stop() {
  busy_ = false;
  if (I2cSlave* slave = std::exchange(current_, nullptr)) slave->Stop();
}

bool I2cRegisterChip::Start(bool read) {
  address_bytes_due_ = read ? 0 : address_bytes_;
  return true;
}

bool I2cRegisterChip::Write(uint8_t byte) {
  if (address_bytes_due_ > 0) {
    const bool first = address_bytes_due_-- == address_bytes_;
    selected_ = (first ? 0 : selected_ << 8) | byte;
  } else {
    WriteRegister(selected_, byte);
    selected_ = RegisterAfter(selected_);
  }
  return true;
}

uint8_t I2cRegisterChip::Read() {
  const uint8_t value = ReadRegister(selected_);
  selected_ = RegisterAfter(selected_);
  return value;
}

uint32_t I2cRegisterChip::RegisterAfter(uint32_t address) const {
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
