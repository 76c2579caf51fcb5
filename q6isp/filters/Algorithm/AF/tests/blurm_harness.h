// What the blur-metric steps and their scenarios share: the pyramid's layout in host memory and
// the packing of the frame's fields into step arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace focus_test::blurm {

inline constexpr size_t kLevels = 3;
inline constexpr size_t kOutputBytes = 5472;
/// Pyramid buffers of the stand-in video flow, all of the same levels.
inline constexpr size_t kPyramids = 3;
/// The back channel's task, as the controller makes it.
inline constexpr int kBackChannelPriority = 30;
/// What a property read step answers when the read did not run.
inline constexpr uint32_t kNoValue = 0xFFFFFFFF;

/// A level's side: the image's halved with rounding up `level` + 1 times.
constexpr uint32_t LevelSide(uint32_t side, size_t level) {
  for (size_t i = 0; i <= level; ++i) side = (side + 1) / 2;
  return side;
}
/// Rows of a plane start on 64-byte boundaries.
constexpr uint32_t StrideOf(uint32_t width) { return (width + 63) / 64 * 64; }

/// The "bmmeta" step's first argument.
constexpr uint64_t Scene(uint16_t lux, uint16_t position, uint8_t lensUpdate, uint8_t channel) {
  return lux | uint64_t{position} << 16 | uint64_t{lensUpdate} << 32 | uint64_t{channel} << 40;
}
/// Its second: the region flags.
constexpr uint64_t Flags(uint16_t isDefault, uint16_t isFd, uint16_t isTtf) {
  return isDefault | uint64_t{isFd} << 16 | uint64_t{isTtf} << 32;
}
/// The "bmwin" step's second argument, in thousandths.
constexpr uint64_t Window(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  return x | uint64_t{y} << 16 | uint64_t{width} << 32 | uint64_t{height} << 48;
}

}  // namespace focus_test::blurm
