// The register requests that the host and the camera processor send to the hub's "i2c" service.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace spu::wire {

/// Commands 32 (read) and 33 (write); a write's data follows.
struct I2CServiceRequest {
  static constexpr uint32_t kRead = 32, kWrite = 33;
  static constexpr uint8_t kMaxLength = 128;

  /// Bit 0: 16-bit register addresses; bit 1: low byte first; bit 8: retry; bit 9: fatal.
  base::Le<uint32_t> flags;
  uint8_t bus;
  uint8_t address;  ///< Seven bits.
  base::Le<uint16_t> reg;
  uint8_t length;
};
static_assert(sizeof(I2CServiceRequest) == 9);

}  // namespace spu::wire
