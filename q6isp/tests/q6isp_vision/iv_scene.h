// The detection input's colour: a 1216 x 896 frame of 8 x 4 constant patches, Y over 64-188 and
// Cb, Cr over 96-158, whose pyramid level 0 (608 x 448) fills the detection canvas at a unit step.
// The image's step and the scenario fill their planes from this one scene.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/tests/q6isp_vision/scene_fill.h"

namespace vision_test::detection_colour {

inline constexpr uint32_t kFrameWidth = 1216, kFrameHeight = 896;
inline constexpr uint32_t kColumns = 8, kRows = 4;
/// The canvas: 608 x 448 pixels of A, R, G, B.
inline constexpr uint32_t kCanvasWidth = 608, kCanvasHeight = 448;
inline constexpr uint32_t kCanvasStride = 4 * kCanvasWidth;
inline constexpr uint32_t kCanvasBytes = kCanvasStride * kCanvasHeight;
static_assert(kCanvasBytes == 1'089'536);

/// Patch k: Y steps by 4 from 64; Cb and Cr walk 96-158 in two different orders.
constexpr std::array<ScenePatch, kColumns * kRows> MakePatches() {
  std::array<ScenePatch, kColumns * kRows> patches{};
  for (uint32_t k = 0; k < patches.size(); ++k) {
    patches[k] = {.y = static_cast<uint16_t>(64 + 4 * k),
                  .cb = static_cast<uint16_t>(96 + 2 * (7 * k % 32)),
                  .cr = static_cast<uint16_t>(158 - 2 * (11 * k % 32))};
  }
  return patches;
}
inline constexpr std::array<ScenePatch, kColumns * kRows> kPatches = MakePatches();

inline Scene MakeScene() {
  return {.width = kFrameWidth,
          .height = kFrameHeight,
          .columns = kColumns,
          .rows = kRows,
          .patches = kPatches};
}

/// Level 0's planes in samples of `bytes`, rows 64-byte aligned.
inline PlaneLayout Luma(uint8_t bytes) {
  return LevelLayout(PlaneLayout::kLuma, kFrameWidth, kFrameHeight, 1, bytes);
}
inline PlaneLayout Chroma(uint8_t bytes) {
  return LevelLayout(PlaneLayout::kChroma, kFrameWidth, kFrameHeight, 1, bytes);
}

}  // namespace vision_test::detection_colour
