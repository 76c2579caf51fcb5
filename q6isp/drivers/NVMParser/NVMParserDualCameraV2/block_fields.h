// Reads of a block's fields, byte by byte: blocks lie at any offset of the image. Multi-byte
// fields are little-endian unless named big-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/calibration_numbers.h"

namespace nvm_block {

inline uint16_t U16At(const uint8_t* block, size_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}
inline int16_t S16At(const uint8_t* block, size_t offset) {
  return static_cast<int16_t>(U16At(block, offset));
}
inline uint32_t U32At(const uint8_t* block, size_t offset) {
  return uint32_t{U16At(block, offset)} | uint32_t{U16At(block, offset + 2)} << 16;
}
inline uint32_t U24BeAt(const uint8_t* block, size_t offset) {
  return uint32_t{block[offset]} << 16 | uint32_t{block[offset + 1]} << 8 | block[offset + 2];
}
inline uint32_t U32BeAt(const uint8_t* block, size_t offset) {
  return U24BeAt(block, offset) << 8 | block[offset + 3];
}
inline uint16_t U16BeAt(const uint8_t* block, size_t offset) {
  return static_cast<uint16_t>(block[offset] << 8 | block[offset + 1]);
}
/// The image's 16-bit float.
inline float F16At(const uint8_t* block, size_t offset) { return q6isp::Float16At(block + offset); }
/// The image's 24-bit float.
inline float F24At(const uint8_t* block, size_t offset) { return q6isp::Float24At(block + offset); }
/// An IEEE single.
inline float F32At(const uint8_t* block, size_t offset) {
  return std::bit_cast<float>(U32At(block, offset));
}
/// A colour ratio stored / 8, as its reader answers it: x8 kept to 16 bits.
inline uint16_t RatioAt(const uint8_t* block, size_t offset) {
  return static_cast<uint16_t>(U16At(block, offset) * 8);
}

}  // namespace nvm_block
