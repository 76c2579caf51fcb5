// Register access of the secure-boot sensors: 16-bit addresses sent high byte first, values of one
// to four bytes high byte first, straight away or queued for the bus's next trigger.
#pragma once

#include <cstdint>

#include "q6isp/drivers/I2C/CSMBusController.h"

namespace secure_boot {

class RegisterPort {
 public:
  RegisterPort(CSMBusController* bus, uint16_t address) : bus_(bus), address_(address) {}

  /// The bus's result: 0 when all `length` bytes were read.
  [[nodiscard]] uint32_t Read(uint16_t reg, uint8_t* data, unsigned long length,
                              unsigned int timeout = kTimeout) const;
  /// One register of `width` bytes, high byte first, written at once.
  uint32_t Write(uint16_t reg, uint32_t value, unsigned width = 1) const;
  /// Staged for the next Trigger.
  uint32_t Queue(uint16_t reg, uint32_t value, unsigned width = 1) const;
  uint32_t Trigger(bool checkMargin, eDeviceI2CUpdateType type) const {
    return bus_->Trigger(checkMargin, type, 0);
  }
  CSMBusController* Bus() const { return bus_; }

  static constexpr unsigned int kTimeout = 0x7FFF'FFFF;

 private:
  CSMBusController* bus_;
  uint16_t address_;
};

}  // namespace secure_boot
