// The raw record that a magnetometer driver attaches behind each compass sample while the host has
// asked for raw attachments: the scaled reading and every term that its compensation used, so that
// the host can redo the compensation. Floats are IEEE single precision, least significant byte
// first, like every field here; the record has no padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::compass {

struct RawRecord {
  using Float = base::Le<float>;

  static constexpr uint32_t kKind = 2;

  base::Le<uint32_t> kind;
  base::Le<uint32_t> size;       ///< Of the whole record, as every attachment gives it.
  std::array<Float, 3> scaled;   ///< The chip's counts × its scale, µT.
  uint8_t version;               ///< Of the charger compensation.
  std::array<Float, 3> charger;  ///< kx, ky, kz, µT per unit of current.
  Float current;                 ///< The charging current, version 2.
  uint8_t second_mode;           ///< Of the second-order term.
  std::array<Float, 3> set_a;    ///< Taken while the scalar is negative.
  std::array<Float, 3> set_b;
  Float scalar;
  base::Le<uint32_t> host_mode;             ///< How the host's matrix is applied.
  std::array<Float, 9> inverse;             ///< Of the chip's cross-axis matrix, row-major.
  std::array<Float, 3> offsets;             ///< The compass offsets, µT.
  std::array<std::byte, 9> orientation;     ///< The reply of key 24.
  std::array<std::byte, 12> input_offsets;  ///< Of key 26.
  std::array<std::byte, 36> host_matrix;    ///< Of key 29.
  std::array<std::byte, 6> reserved;
};
static_assert(sizeof(RawRecord) == 181 && offsetof(RawRecord, version) == 20 &&
              offsetof(RawRecord, host_mode) == 66 && offsetof(RawRecord, orientation) == 118);

}  // namespace spu::compass
