// SYNTHETIC TUNING DATA. The tables that the sensors' makers tune are not available here: every
// table below is generated from its chip, its getter's slot and its variant, at the size and in
// the layout of the engine that reads it, so that each class answers a table of its own. Real
// tables replace these definitions one for one; no code depends on their values. Chip 0 holds the
// base's defaults.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "q6isp/bases/sensor_tuning_records.h"

namespace tuning_data {

constexpr uint64_t Seed(uint32_t chip, unsigned slot, unsigned variant) {
  return (uint64_t{chip} << 24 | uint64_t{slot} << 8 | variant) * 0x9E37'79B9'7F4A'7C15 | 1;
}

/// Bytes of a xorshift64 generator over the table's seed.
template <typename T>
constexpr T Synthetic(uint32_t chip, unsigned slot, unsigned variant = 0) {
  std::array<uint8_t, sizeof(T)> bytes{};
  uint64_t state = Seed(chip, slot, variant);
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return std::bit_cast<T>(bytes);
}

template <typename T, uint32_t Chip, unsigned Slot, unsigned Variant = 0>
inline constexpr T kTable = Synthetic<T>(Chip, Slot, Variant);

/// The focus-statistics records are writable: the host changes their luma coefficients.
template <uint32_t Chip, unsigned Variant = 0>
constinit inline sAfStatsConfig afStatsConfig = Synthetic<sAfStatsConfig>(Chip, 65, Variant);

/// One lens-shading polynomial a sensor configuration, and one for any higher configuration.
template <uint32_t Chip, size_t Count>
inline constexpr std::array<sLSCPolynomialCoeff, Count> kLscPolynomials = [] {
  std::array<sLSCPolynomialCoeff, Count> tables{};
  for (size_t i = 0; i < Count; ++i) {
    tables[i] = Synthetic<sLSCPolynomialCoeff>(Chip, 56, static_cast<unsigned>(i));
  }
  return tables;
}();

/// The IMX229's built-in black-level offset curve: gains 1x, 4x, 16x (8.8).
inline constexpr sBLCOffsetCurve kIMX229BlcCurve{
    .count = 3, .gains = {256, 1024, 4096}, .offsets = {0, -16, -48}};

}  // namespace tuning_data
