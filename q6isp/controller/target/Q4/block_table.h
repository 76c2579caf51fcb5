// What the Q4 layer's processing-block commands switch: the hardware blocks by the host's block
// id, the lux-adaptation tables by knob, and the components and sub-blocks the commands name.
#pragma once

#include <cstdint>
#include <optional>

namespace q6isp::controller::q4 {

/// A hardware block the host may switch, and the unit that switches it.
struct HardwareBlock {
  enum class Unit : uint8_t { kBayer, kAlgoControl, kNoiseColour, kVisionResize };
  uint32_t block;
  Unit unit;
  /// The unit's component; the vision resize has none (its phase-detection path).
  uint32_t component;
};

// clang-format off
inline constexpr HardwareBlock kHardwareBlocks[] = {
    {0, HardwareBlock::Unit::kBayer, 0},
    {1, HardwareBlock::Unit::kBayer, 1},
    {3, HardwareBlock::Unit::kBayer, 3},
    {5, HardwareBlock::Unit::kBayer, 5},
    {6, HardwareBlock::Unit::kBayer, 6},
    {8, HardwareBlock::Unit::kBayer, 8},
    {11, HardwareBlock::Unit::kBayer, 13},
    {12, HardwareBlock::Unit::kBayer, 14},
    {13, HardwareBlock::Unit::kBayer, 11},
    {14, HardwareBlock::Unit::kBayer, 12},
    {15, HardwareBlock::Unit::kAlgoControl, 44},
    {103, HardwareBlock::Unit::kNoiseColour, 10},
    {106, HardwareBlock::Unit::kNoiseColour, 14},
    {300, HardwareBlock::Unit::kVisionResize, 0},
};
// clang-format on

/// The row of a host block id; null for a block the host cannot switch.
constexpr const HardwareBlock* HardwareBlockOf(uint32_t block) {
  for (const HardwareBlock& row : kHardwareBlocks) {
    if (row.block == block) return &row;
  }
  return nullptr;
}

/// The lux-adaptation table of a knob: knobs 0, 1, 2 and 4 have their own; 3 and those above 4
/// none.
constexpr std::optional<uint16_t> LuxAdaptationTableOfKnob(uint32_t knob) {
  if (knob > 4 || knob == 3) return std::nullopt;
  return static_cast<uint16_t>(knob);
}

/// A three-valued mode of the host: 1 and 2 stay, anything else is 0.
constexpr uint32_t NormalisedMode(uint32_t mode) { return mode == 1 || mode == 2 ? mode : 0; }

/// The Bayer processor's lens-shading component.
inline constexpr uint32_t kLSCComponent = 5;
/// The noise-and-colour processor's YCC histogram.
inline constexpr uint32_t kYCCHistogramComponent = 18;
/// The noise-and-colour sub-block that local tone mapping updates.
inline constexpr uint32_t kLTMSubBlock = 8;
/// The only block with a gain adaptation: the spatial noise filter.
inline constexpr uint16_t kGainAdaptationBlock = 0;
/// The back-end scaler output whose sharpness the host sets.
inline constexpr uint32_t kScalerSharpnessOutput = 0;
/// The ambient-light method a disable passes.
inline constexpr uint32_t kALSDisableMethod = 2;

}  // namespace q6isp::controller::q4
