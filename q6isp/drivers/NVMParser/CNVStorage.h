// What a module's EEPROM and its storage sections both answer: a byte store with banks. The
// capture filters read the EEPROM through it and fill the sections through it.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CNVStorage : public CDeviceDriver {
 public:
  using CDeviceDriver::CDeviceDriver;

  /// 1 with `length` bytes from `offset` of the current bank, 0 on failure.
  virtual uint32_t Read(int offset, uint8_t* buffer, uint32_t length) = 0;         // 19
  virtual uint32_t Write(int offset, const uint8_t* buffer, uint32_t length) = 0;  // 20
  /// 1 when `bank` became current.
  virtual uint32_t SetBank(uint32_t bank) = 0;  // 21
  virtual uint32_t GetCurrentBank() = 0;        // 22
  virtual uint32_t GetBankCount() = 0;          // 23
};
