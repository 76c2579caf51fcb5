// What the VL62L0 driver reads from the sensor's calibration memory at start-up, and what it
// derives: the SPAD maps, the per-index oscillator trims and scales, the threshold base, the
// distance offset, the serial string and the SPAD groups' counts.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zizov/wire/proximity_sensor.h"
#include "zizov/wire/status.h"

namespace proximity {

class VL62L0;

/// The group masks of the adaptive SPAD selection, from the fewest SPADs to all of them.
inline constexpr std::array<uint8_t, 19> kGroupCombinations{
    0x80, 0xC0, 0xE0, 0x30, 0xF0, 0x28, 0x38, 0x24, 0x34, 0x2C,
    0xFC, 0x12, 0x1A, 0x0E, 0x41, 0x35, 0x13, 0x17, 0xFF};

class SensorMemory {
 public:
  using Status = spu::Status;
  static constexpr size_t kMapBytes = 18, kSerialLength = 17, kIndices = 4, kGroups = 8;

  /// Steps 5 to 9 of the start-up: open, read, close.
  [[nodiscard]] Status Read(VL62L0& sensor);
  /// Report 0xE1: the serial's 17 bytes again.
  [[nodiscard]] Status ReadSerial(VL62L0& sensor);
  /// Per index: k = (1 + c / 10,000) / multiplier / 64; the residual ratio starts at 1 + c /
  /// 10,000.
  void ComputeScales();
  /// Counts each SPAD group's SPADs through the sensor, then the combination table.
  [[nodiscard]] Status CalibrateGroups(VL62L0& sensor);

  /// 17 characters.
  void SerialString(std::span<char, kSerialLength> out) const;
  /// The weighted SPAD count of a group mask.
  float WeightedCount(uint8_t mask) const;

  uint8_t revision() const { return word8_[spu::proximity::sensor::kModuleRevisionAt]; }
  const std::array<uint8_t, 4>& word8() const { return word8_; }
  const std::array<uint8_t, kMapBytes>& good_map() const { return good_map_; }
  const std::array<uint8_t, kMapBytes>& selected_map() const { return selected_map_; }
  std::array<uint8_t, kMapBytes>& custom_map() { return custom_map_; }
  const std::array<uint8_t, kMapBytes>& custom_map() const { return custom_map_; }
  uint8_t trim(size_t index) const { return trim_[index]; }
  float scale(size_t index) const { return scale_[index]; }
  float residual(size_t index) const { return residual_[index]; }
  void set_residual(size_t index, float ratio) { residual_[index] = ratio; }
  float multiplier(size_t index) const;
  uint8_t threshold_base() const { return threshold_base_; }
  uint8_t threshold_step() const { return six_bit_; }
  float distance_offset() const { return distance_offset_; }
  bool has_identification() const { return has_identification_; }
  const std::array<uint8_t, 3>& identification() const { return identification_; }
  float group_effective(size_t group) const { return group_effective_[group]; }
  const std::array<float, kGroupCombinations.size()>& combinations() const { return combinations_; }
  uint8_t smallest_group() const { return smallest_group_; }

 private:
  [[nodiscard]] Status ReadBytes(VL62L0& sensor, uint32_t address, std::span<uint8_t> out);
  [[nodiscard]] Status Open(VL62L0& sensor);
  [[nodiscard]] Status Close(VL62L0& sensor);
  void SelectSpads(const std::array<uint8_t, kMapBytes>& candidates);
  void TakeIndexValues(
      std::span<const uint8_t, spu::proximity::sensor::module_block::kBytes> block);

  std::array<uint8_t, 4> word8_{};
  uint8_t version_ = 0;
  std::array<uint8_t, kMapBytes> good_map_{};
  std::array<uint8_t, kMapBytes> selected_map_{};
  std::array<uint8_t, kMapBytes> custom_map_{};
  uint8_t spad_count_ = 0;
  std::array<uint8_t, kIndices> trim_{};
  std::array<int8_t, kIndices> correction_{};
  std::array<float, kIndices> scale_{};
  std::array<float, kIndices> residual_{};
  uint8_t threshold_base_ = 10;
  uint8_t six_bit_ = 0;
  float distance_offset_ = 0;
  uint8_t packed96_ = 0, packed92_ = 0, complement118_ = 0;
  std::array<uint8_t, kSerialLength> serial_{};
  bool has_identification_ = false;
  std::array<uint8_t, 3> identification_{};
  std::array<uint8_t, kGroups> group_spads_{};
  std::array<float, kGroups> group_effective_{};
  std::array<float, kGroupCombinations.size()> combinations_{};
  uint8_t smallest_group_ = 0;
};

}  // namespace proximity
