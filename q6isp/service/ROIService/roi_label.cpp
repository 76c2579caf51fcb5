// Text labels of the overlays: glyphs of the font, each lit pixel a square, clipped to the frame.
#include <cctype>

#include "q6isp/service/ROIService/roi_overlay.h"

namespace roi_overlay {

namespace {

/// A character without a glyph leaves a blank this many pixels wide (times the scale).
constexpr int64_t kMissingAdvance = 6;
constexpr char kLit = '#';

void DrawGlyph(const Canvas& canvas, Yuv colour, const Glyph& glyph, int64_t baseline,
               int64_t column, int32_t scale) {
  const int64_t top = baseline - int64_t{glyph.height} * scale;
  for (int64_t j = 0; j < glyph.height; ++j) {
    for (int64_t i = 0; i < glyph.width; ++i) {
      if (glyph.bitmap[j * glyph.width + i] != kLit) continue;
      for (int64_t dy = 0; dy < scale; ++dy) {
        for (int64_t dx = 0; dx < scale; ++dx) {
          SetPixel(canvas, column + i * scale + dx, top + j * scale + dy, colour);
        }
      }
    }
  }
}

}  // namespace

int32_t LabelScale(int32_t height) {
  const int64_t tall = int64_t{height} + 120;
  return tall > 479 ? static_cast<int32_t>(tall / 240) : 1;
}

void SetPixel(const Canvas& canvas, int64_t x, int64_t y, Yuv colour) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  const size_t row = static_cast<size_t>(y) * canvas.stride;
  if (canvas.packed) {
    canvas.luma[row + 2 * static_cast<size_t>(x)] = colour.y;
    return;
  }
  canvas.luma[row + static_cast<size_t>(x)] = colour.y;
  uint8_t* pair = &canvas.chroma[static_cast<size_t>(y / 2) * canvas.stride +
                                 (static_cast<size_t>(x) & ~size_t{1})];
  pair[0] = colour.cb;
  pair[1] = colour.cr;
}

void DrawLabel(const Canvas& canvas, Yuv colour, std::string_view text, int64_t baseline,
               int64_t column, int32_t scale) {
  if (!canvas.Valid()) return;
  int64_t pen = column;
  for (const char character : text) {
    const Glyph* glyph = GlyphOf(character);
    if (glyph == nullptr) {
      pen += kMissingAdvance * scale;
      continue;
    }
    if (pen + glyph->width >= canvas.width) return;
    DrawGlyph(canvas, colour, *glyph, baseline, pen, scale);
    pen += (int64_t{glyph->width} + 1) * scale;
  }
}

const Glyph* GlyphOf(char character) {
  const char wanted = character == 'x'
                          ? 'x'
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  for (const Glyph& glyph : Font()) {
    if (glyph.character == wanted) return &glyph;
  }
  return nullptr;
}

}  // namespace roi_overlay
