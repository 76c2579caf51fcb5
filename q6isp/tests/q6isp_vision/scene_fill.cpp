// Scenes into planes: the background and patches sampled at each pixel's frame position, then the
// features drawn over luma.
#include "q6isp/tests/q6isp_vision/scene_fill.h"

#include <algorithm>
#include <cstring>

namespace vision_test {
namespace {

constexpr size_t kRowAlignment = 64;

/// A scene value as a sample of `bytes`.
uint16_t SampleOf(const Scene& scene, uint16_t value, uint8_t bytes) {
  if (bytes == 2) return scene.raw16 ? value : static_cast<uint16_t>(value << 8);
  return scene.raw16 ? static_cast<uint16_t>(value >> 8) : value;
}

void Put(std::span<std::byte> row, size_t index, uint8_t bytes, uint16_t sample) {
  if (bytes == 2) {
    std::memcpy(row.data() + 2 * index, &sample, sizeof sample);
  } else {
    row[index] = static_cast<std::byte>(sample);
  }
}

/// Row `y` of the plane as a copy of the row above when both lie in the same row of patches (their
/// backgrounds are the same); false when it must be sampled.
bool CopiedFromAbove(const Scene& scene, const PlaneLayout& layout, std::span<std::byte> plane,
                     uint32_t y, uint32_t frameRow, uint32_t frameRowAbove) {
  if (y == 0 || scene.PatchRow(frameRow) != scene.PatchRow(frameRowAbove)) return false;
  const size_t at = layout.offset + size_t{y} * layout.stride;
  std::memcpy(plane.data() + at, plane.data() + at - layout.stride,
              size_t{layout.width} * layout.bytes);
  return true;
}

void FillLuma(const Scene& scene, const PlaneLayout& layout, std::span<std::byte> plane) {
  for (uint32_t y = 0; y < layout.height; ++y) {
    if (CopiedFromAbove(scene, layout, plane, y, y << layout.shift, (y - 1) << layout.shift)) {
      continue;
    }
    std::span<std::byte> row = plane.subspan(layout.offset + size_t{y} * layout.stride);
    for (uint32_t x = 0; x < layout.width; ++x) {
      const ScenePatch at = scene.At(x << layout.shift, y << layout.shift);
      Put(row, x, layout.bytes, SampleOf(scene, at.y, layout.bytes));
    }
  }
  for (const SceneFeature& feature : scene.features) {
    const int64_t cx = feature.x >> layout.shift, cy = feature.y >> layout.shift;
    const auto draw = [&](int64_t x, int64_t y, uint16_t value) {
      if (x < 0 || y < 0 || x >= layout.width || y >= layout.height) return;
      Put(plane.subspan(layout.offset + static_cast<size_t>(y) * layout.stride),
          static_cast<size_t>(x), layout.bytes, SampleOf(scene, value, layout.bytes));
    };
    for (int64_t d = 1; d <= feature.arm_length; ++d) {
      draw(cx - d, cy, feature.arm);
      draw(cx + d, cy, feature.arm);
      draw(cx, cy - d, feature.arm);
      draw(cx, cy + d, feature.arm);
    }
    draw(cx, cy, feature.centre);
  }
}

void FillChroma(const Scene& scene, const PlaneLayout& layout, std::span<std::byte> plane) {
  for (uint32_t y = 0; y < layout.rows(); ++y) {
    if (CopiedFromAbove(scene, layout, plane, y, (2 * y) << layout.shift,
                        (2 * (y - 1)) << layout.shift)) {
      continue;
    }
    std::span<std::byte> row = plane.subspan(layout.offset + size_t{y} * layout.stride);
    for (uint32_t pair = 0; pair < layout.width / 2; ++pair) {
      const ScenePatch at = scene.At((2 * pair) << layout.shift, (2 * y) << layout.shift);
      Put(row, 2 * pair, layout.bytes, SampleOf(scene, at.cb, layout.bytes));
      Put(row, 2 * pair + 1, layout.bytes, SampleOf(scene, at.cr, layout.bytes));
    }
  }
}

}  // namespace

namespace {
bool Patched(const Scene& scene) {
  return scene.columns != 0 && scene.rows != 0 && scene.width != 0 && scene.height != 0 &&
         scene.patches.size() >= size_t{scene.columns} * scene.rows;
}
}  // namespace

ScenePatch Scene::At(uint32_t x, uint32_t y) const {
  if (!Patched(*this)) return {this->y, cb, cr};
  const uint32_t column = std::min<uint64_t>(uint64_t{x} * columns / width, columns - 1);
  return patches[size_t{PatchRow(y)} * columns + column];
}

uint32_t Scene::PatchRow(uint32_t y) const {
  if (!Patched(*this)) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} * rows / height, rows - 1));
}

PlaneLayout LevelLayout(PlaneLayout::Kind kind, uint32_t width, uint32_t height, uint8_t shift,
                        uint8_t bytes, size_t offset) {
  const uint32_t level_width = width >> shift;
  const size_t row =
      (size_t{level_width} * bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  return {.kind = kind,
          .shift = shift,
          .bytes = bytes,
          .width = level_width,
          .height = height >> shift,
          .stride = static_cast<uint32_t>(row),
          .offset = offset};
}

bool FillPlane(const Scene& scene, const PlaneLayout& layout, std::span<std::byte> plane) {
  const bool usable = (layout.bytes == 1 || layout.bytes == 2) &&
                      size_t{layout.width} * layout.bytes <= layout.stride &&
                      layout.size() <= plane.size();
  if (!usable) return false;
  if (layout.kind == PlaneLayout::kLuma) {
    FillLuma(scene, layout, plane);
  } else {
    FillChroma(scene, layout, plane);
  }
  return true;
}

}  // namespace vision_test
