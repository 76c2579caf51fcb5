// SYNTHETIC. The module memory of board 172's back wide camera (channel 0's IMX503 with its
// AD5844): 8,192 bytes of the block layout, header revision 4, written field by field from the
// block formats. No module maker's data stands behind these bytes; the stabiliser's values are
// the rig's AD584x module (synthetic_module.h) brought into the block's forms, so that the chip
// model plays the module that the calibration describes:
//   - the directory: module id 0xFFFF (the blocks of any module), generation 1 (header
//     revision 1's block formats);
//   - the build information (version 2): camera project 25, project version 0, build 0,
//     actuator 0;
//   - the stabiliser calibration (Tilvar, version 4): the neutral Hall position, the Hall axis
//     and coil angles, the gain and drive scales and the coil-to-Hall coupling of each axis,
//     the mechanics (80 Hz, Q 8) that its controller is tuned to, Hall codes 0 at the four stops
//     (the parser's ±90 µm floor), fudge factor 1.
// The module carries no focal length: no block of this layout gives the focus actuator one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rig::board172 {

inline constexpr size_t kBackWideModuleBytes = 8192;
/// Where the blocks lie in the module memory.
inline constexpr uint16_t kBackWideBuildInfoAt = 0x100, kBackWideTilvarAt = 0x200;
/// The module's camera project, as its build information gives it.
inline constexpr uint8_t kBackWideProject = 25;
/// The stabiliser's mechanics on both axes (its calibration's, and the chip model's plant).
inline constexpr float kStabiliserResonanceHz = 80.0f, kStabiliserQuality = 8.0f;

std::vector<uint8_t> BackWideModule();

}  // namespace rig::board172
