// The constant data of the back-end blocks: the default register lists that their drivers load on
// reset, and the built-in curves. A list is {register offset, value} pairs applied in order; a
// table is loaded through its ports, the control word first and then one data write an entry.
#pragma once

#include <cstdint>
#include <span>

namespace back_end_defaults {

struct RegisterList {
  const uint32_t* pairs;
  uint32_t count;  ///< Pairs.
};

/// Raw-scale sections 0x3C000 and 0x40000 with the block's DMA and compression registers.
RegisterList RawScale();
/// Raw processing section 0x44000.
RegisterList RawProcessing();
/// Demosaic: one pair.
RegisterList Demosaic();
/// Colour and scaling section 0x4C000.
RegisterList ColourScaling();
/// Multi-scale processing, 0x54034-0x54FFF and 0x58000-0x58038.
RegisterList MultiScale();
/// Noise processing, 0x50000-0x94CB8.
RegisterList NoiseProcessing();

/// Highlight recovery's soft clip: five curves of 65 entries.
std::span<const uint16_t, 325> HRSoftClip();
/// Highlight recovery's high-pass band-pass table: a 33 x 33 grid, row-major.
std::span<const uint16_t, 1089> HRHpbp();
/// The built-in sensor linearisation, 0 to 65,535.
std::span<const uint32_t, 257> BuiltInLinearisation();

}  // namespace back_end_defaults
