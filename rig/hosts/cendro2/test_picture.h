// Source pictures for the encoder's scenarios, planar 4:2:0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rig {

/// A textured background with a 24-pixel box that moves 5 pixels right and 3 down a frame: the
/// box's macroblocks change from frame to frame, the others do not.
std::vector<uint8_t> MovingBox(uint32_t width, uint32_t height, uint32_t number);

/// A 64x32 box at (32, 32) of luma `box` on a background of luma `background`, with grey chroma:
/// the steps of a fade.
std::vector<uint8_t> BoxOnBackground(uint32_t width, uint32_t height, uint8_t box,
                                     uint8_t background);

/// A planar 4:2:0 picture as the encoder reads its source: luma, then Cb and Cr interleaved.
std::vector<std::byte> SemiPlanar(std::span<const uint8_t> planar, uint32_t width, uint32_t height);

}  // namespace rig
