// The overlay drawing of the region-of-interest service, free of the service's state: a frame as
// planes of bytes, the outline of a normalised rectangle, a text label, the colour table and the
// font. Every write is checked against the frame, whatever the rectangles and offsets say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class CBuffer;
struct sROISaliencyNode;

namespace roi_overlay {

/// One overlay colour.
struct Yuv {
  uint8_t y, cb, cr;
};

/// The colour of an `_eColor` index; one outside the table is colour 0.
Yuv ColourOf(int64_t index);

/// A frame to draw into: one packed plane of Y Cb Y Cr quadruples, or a luma plane and an
/// interleaved Cb Cr plane of half its height with the same stride.
struct Canvas {
  std::span<uint8_t> luma;
  std::span<uint8_t> chroma;  ///< Empty for a packed frame.
  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;  ///< Bytes a row, in both planes.
  bool packed = false;

  bool Valid() const { return width > 0 && height > 0; }
};

/// The frame of `buffer` at `width` x `height`: packed when it has no second plane and its stride
/// is at least twice the width. Invalid when the planes cannot hold that frame.
Canvas CanvasOf(CBuffer& buffer, int32_t width, int32_t height);
/// The same over bytes already mapped; `chroma` empty for one plane.
Canvas CanvasOver(std::span<uint8_t> luma, std::span<uint8_t> chroma, int32_t width, int32_t height,
                  uint32_t stride);

/// A rectangle normalised to the frame.
struct NormRect {
  float x, y, width, height;
};

/// Outlines `rect` (normalised) in `colour`, 2 pixels thick, moved by the offsets in pixels.
void OutlineRect(const Canvas& canvas, Yuv colour, int64_t xOffset, int64_t yOffset,
                 const NormRect& rect);

/// Draws `text` with its glyphs standing on row `baseline`, from column `column`, each glyph
/// pixel a square of `scale` pixels; it ends at the first glyph that would reach the right edge.
void DrawLabel(const Canvas& canvas, Yuv colour, std::string_view text, int64_t baseline,
               int64_t column, int32_t scale);
/// The label's pixel size for a frame of `height` rows.
int32_t LabelScale(int32_t height);

/// Steps 4 to 7 of the saliency overlay into a semi-planar canvas: the rectangles, the map's
/// inset (cells outside the frame skipped), the rectangles inside the inset.
void DrawSaliency(const Canvas& canvas, const sROISaliencyNode& node, uint32_t config,
                  uint8_t corner, uint32_t xOffset, uint32_t yOffset);

/// Sets one pixel, if it lies in the frame: its luma byte, and in semi-planar frames its Cb Cr
/// pair.
void SetPixel(const Canvas& canvas, int64_t x, int64_t y, Yuv colour);

/// One glyph of the font: `bitmap` holds width x height characters, row by row; '#' is lit.
struct Glyph {
  char character;
  uint8_t width;
  uint8_t height;
  const char* bitmap;
};
inline constexpr size_t kGlyphCount = 61;
std::span<const Glyph, kGlyphCount> Font();
/// The glyph of a character (lower-case letters but x as upper case); null without one.
const Glyph* GlyphOf(char character);

}  // namespace roi_overlay
