// Register access of an LPDP sensor on its I2C bus: 16-bit register addresses sent high byte
// first, 8-bit registers, wider values in consecutive registers most significant byte first.
// Immediate writes and reads go straight to the bus; queued writes wait for the next Trigger,
// which the bus times against the vertical blank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/I2C/CSMBusController.h"

class SensorRegisters {
 public:
  static constexpr unsigned int kTimeout = 0x7FFF'FFFF;

  SensorRegisters(CSMBusController* const& bus, const uint16_t& address)
      : bus_(bus), address_(address) {}

  uint32_t Write8(uint16_t reg, uint8_t value) const {
    return bus_->Write(address_, reg, static_cast<unsigned char>(value), kTimeout);
  }
  uint32_t Write16(uint16_t reg, uint16_t value) const {
    return bus_->Write(address_, reg, static_cast<unsigned short>(value), kTimeout);
  }
  /// `count` bytes of `value` (1 to 4), most significant first, in one transfer.
  uint32_t WriteWide(uint16_t reg, uint32_t value, size_t count) const {
    uint8_t bytes[4];
    for (size_t i = 0; i < count; ++i)
      bytes[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
    return WriteBytes(reg, bytes, count);
  }
  uint32_t WriteBytes(uint16_t reg, const uint8_t* data, size_t count) const {
    const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    return bus_->Write(address_, address, 2, data, count, kTimeout);
  }
  uint32_t Read(uint16_t reg, uint8_t* data, size_t count) const {
    const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    return bus_->Read(address_, address, 2, data, count, kTimeout);
  }
  /// One byte; `fallback` when the read fails.
  uint8_t Read8(uint16_t reg, uint8_t fallback = 0) const {
    uint8_t value = fallback;
    if (Read(reg, &value, 1) != 0) value = fallback;
    return value;
  }
  /// `count` bytes (1 to 4) as a big-endian value; `*status` gets the bus result when given.
  uint32_t ReadWide(uint16_t reg, size_t count, uint32_t* status = nullptr) const {
    uint8_t bytes[4] = {};
    const uint32_t result = Read(reg, bytes, count);
    if (status != nullptr) *status = result;
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
  }
  /// Puts a write of `count` value bytes (1 to 4) on the trigger queue.
  uint32_t Queue(uint16_t reg, uint32_t value, size_t count) const {
    return bus_->EnqueueQuickWrite(address_, reg, 2, value, count, kTimeout);
  }
  uint32_t Trigger(bool checkTime, eDeviceI2CUpdateType kind) const {
    return bus_->Trigger(checkTime, kind, 0);
  }
  CSMBusController* Bus() const { return bus_; }

 private:
  CSMBusController* const& bus_;  ///< The driver's bus in use, which the base may replace.
  const uint16_t& address_;
};
