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

/// Little-endian bytes of `value` at `at`.
template <typename T, typename Table>
constexpr void PutLe(Table& table, size_t at, T value) {
  for (size_t byte = 0; byte < sizeof(T); ++byte) {
    table.bytes[at + byte] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * byte));
  }
}

/// The peak-tracking speeds are steps of the lens: small ones, growing with the speed index, so
/// that a sensor's focus stays within its range while it tracks.
constexpr sPeakTrackingSpeedTable PeakTrackingSynthetic(uint32_t chip, unsigned variant) {
  constexpr size_t kEntries = sizeof(sPeakTrackingSpeedTable) / 8;
  sPeakTrackingSpeedTable table{};
  const uint32_t offset = static_cast<uint32_t>(Seed(chip, 64, variant) >> 61);
  for (size_t i = 0; i < kEntries; ++i) {
    const uint32_t step[2] = {4 + 2 * static_cast<uint32_t>(i) + offset,
                              2 + static_cast<uint32_t>(i)};
    PutLe(table, 8 * i, step[0]);
    PutLe(table, 8 * i + 4, step[1]);
  }
  return table;
}
template <uint32_t Chip, unsigned Slot, unsigned Variant>
inline constexpr sPeakTrackingSpeedTable kTable<sPeakTrackingSpeedTable, Chip, Slot, Variant> =
    PeakTrackingSynthetic(Chip, Variant);

/// The tone curve's five lux tables (black level, white weight, linearity white, maximum
/// adjustment, linearity black), 34 bytes each: three points at lux 0, 160 and 256 around values
/// of the curve's own range, so that the curve stays a curve.
constexpr sToneCurveLuxAdaptationTable ToneCurveLuxSynthetic(uint32_t chip, unsigned variant) {
  constexpr size_t kTableBytes = 34;
  constexpr uint16_t kLux[3] = {0, 160, 256};
  constexpr int16_t kBase[5] = {8, 120, 192, 260, 96};
  sToneCurveLuxAdaptationTable table{};
  uint64_t state = Seed(chip, 12, variant);
  for (size_t p = 0; p < 5; ++p) {
    const size_t at = kTableBytes * p;
    PutLe<uint16_t>(table, at, 3);
    for (size_t i = 0; i < 3; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      PutLe<uint16_t>(table, at + 2 + 2 * i, kLux[i]);
      PutLe<int16_t>(table, at + 18 + 2 * i, static_cast<int16_t>(kBase[p] + (state >> 60)));
    }
  }
  return table;
}
template <uint32_t Chip, unsigned Slot, unsigned Variant>
inline constexpr sToneCurveLuxAdaptationTable
    kTable<sToneCurveLuxAdaptationTable, Chip, Slot, Variant> =
        ToneCurveLuxSynthetic(Chip, Variant);
/// Their biases, 8 bytes each: none.
template <uint32_t Chip, unsigned Slot, unsigned Variant>
inline constexpr sToneCurveLuxAdaptationBias
    kTable<sToneCurveLuxAdaptationBias, Chip, Slot, Variant> = sToneCurveLuxAdaptationBias{};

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
