// A sensor's registers on its I2C bus, as every driver reaches them: 16-bit register addresses
// sent high byte first, values high byte first, immediate writes and reads, and the trigger queue
// whose batches the bus times against the vertical blank. Results are the bus's, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/I2C/CSMBusController.h"

namespace sensor_kit {

class SensorBus {
 public:
  static constexpr unsigned int kTimeout = 0x7FFF'FFFF;  ///< The bus's default.

  SensorBus(CSMBusController* bus, uint16_t address) : bus_(bus), address_(address) {}

  uint32_t Write8(uint16_t reg, uint8_t value) const {
    return bus_->Write(address_, reg, static_cast<unsigned char>(value), kTimeout);
  }
  uint32_t Write16(uint16_t reg, uint16_t value) const {
    return bus_->Write(address_, reg, static_cast<unsigned short>(value), kTimeout);
  }
  uint32_t Write32(uint16_t reg, uint32_t value) const {
    return bus_->Write(address_, reg, static_cast<unsigned int>(value), kTimeout);
  }
  /// `bytes` (at most 127) from `reg` on.
  uint32_t Read(uint16_t reg, uint8_t* out, size_t bytes, unsigned int timeout = kTimeout) const {
    const uint8_t subAddress[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    return bus_->Read(address_, subAddress, 2, out, bytes, timeout);
  }
  /// Puts `width` bytes of `value` (1 to 4) for `reg` on the trigger queue.
  uint32_t Queue(uint16_t reg, uint32_t value, unsigned long width) const {
    return bus_->EnqueueQuickWrite(address_, reg, 2, value, width, kTimeout);
  }
  uint32_t Trigger(bool checkTime, eDeviceI2CUpdateType kind) const {
    return bus_->Trigger(checkTime, kind, 0);
  }

  CSMBusController* Bus() const { return bus_; }

 private:
  CSMBusController* bus_;
  uint16_t address_;
};

}  // namespace sensor_kit
