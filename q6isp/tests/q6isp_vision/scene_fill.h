// Frame buffers filled from a synthetic scene, for the harness's steps that post frames: a scene
// says what the full frame shows (a background, a grid of constant patches, features on luma), and
// a plane layout says which part of a buffer holds which plane of which pyramid level. Luma is one
// sample a pixel; chroma is Cb and Cr interleaved, one pair for each 2 x 2 pixels. A pyramid
// pixel of level shift s shows the frame's pixel at (x << s, y << s); a feature at (x, y) of the
// frame shows at (x >> s, y >> s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CBuffer;
class CBufferPool;

namespace vision_test {

/// One patch of a scene's grid, in the scene's sample units.
struct ScenePatch {
  uint16_t y, cb, cr;
};

/// One luma feature: a pixel of `centre` and, when `arm_length` is above 0, the pixels up to that
/// far left, right, above and below it of `arm`.
struct SceneFeature {
  uint32_t x, y;  ///< Frame pixels.
  uint16_t centre;
  uint16_t arm = 0;
  uint16_t arm_length = 0;
};

struct Scene {
  uint32_t width = 0, height = 0;  ///< Of the full frame.
  /// The background, in the scene's sample units.
  uint16_t y = 128, cb = 128, cr = 128;
  /// `columns` x `rows` equal patches over the frame, row by row; none when `columns` is 0.
  uint32_t columns = 0, rows = 0;
  std::span<const ScenePatch> patches;
  std::span<const SceneFeature> features;
  /// Sample units: 16-bit samples as they stand; otherwise the 8-bit scale, which a 16-bit plane
  /// holds shifted up by 8.
  bool raw16 = false;

  /// The components at a frame pixel, before any feature.
  ScenePatch At(uint32_t x, uint32_t y) const;
  /// The row of patches that frame row `y` lies in (0 for a scene without patches): rows of the
  /// same patch row have the same background.
  uint32_t PatchRow(uint32_t y) const;
};

struct PlaneLayout {
  enum Kind : uint8_t { kLuma, kChroma };
  Kind kind = kLuma;
  uint8_t shift = 0;    ///< A pixel of the plane covers 2^shift x 2^shift frame pixels.
  uint8_t bytes = 1;    ///< A sample: 1 or 2.
  uint32_t width = 0;   ///< Pixels of the level (for chroma too: pairs are width / 2).
  uint32_t height = 0;  ///< Rows of luma; chroma has height / 2.
  uint32_t stride = 0;  ///< Bytes from row to row.
  size_t offset = 0;    ///< Of the first row in the buffer's plane.

  size_t rows() const { return kind == kChroma ? height / 2 : height; }
  size_t size() const { return offset + rows() * stride; }
};

/// The layout of pyramid level `shift` of a `width` x `height` frame: rows of the level's width
/// rounded up to 64 bytes.
PlaneLayout LevelLayout(PlaneLayout::Kind kind, uint32_t width, uint32_t height, uint8_t shift,
                        uint8_t bytes, size_t offset = 0);

/// Fills `layout`'s part of `plane`; false, with nothing written, when it does not fit.
bool FillPlane(const Scene& scene, const PlaneLayout& layout, std::span<std::byte> plane);

/// What goes into one plane of a buffer.
struct BufferPlane {
  size_t plane;
  PlaneLayout layout;
};

/// A free buffer of `pool` with each of `planes` filled from `scene`, written back to memory and
/// its payloads set; null when the pool has none free or a layout does not fit its plane.
CBuffer* TakeFilled(CBufferPool& pool, const Scene& scene, std::span<const BufferPlane> planes);

}  // namespace vision_test
