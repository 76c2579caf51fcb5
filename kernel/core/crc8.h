// The check byte of the kernel's bus drivers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/crc.h"

/// x^8 + x^2 + x + 1, most significant bit first, no final inversion.
inline uint8_t _mrl_crc8(uint8_t initial, const void* data, size_t length) {
  return base::Crc8({static_cast<const std::byte*>(data), length}, initial);
}
