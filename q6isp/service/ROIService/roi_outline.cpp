// The colour table and the rectangle outline of the overlays, in packed and semi-planar frames.
#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "q6isp/service/ROIService/roi_overlay.h"

namespace roi_overlay {
namespace {

constexpr std::array<Yuv, 46> kColours = {{
    {0, 0, 0},       {240, 240, 240}, {240, 0, 0},     {240, 0, 240},   {240, 240, 0},
    {240, 128, 128}, {67, 111, 178},  {92, 103, 201},  {104, 99, 213},  {110, 98, 219},
    {88, 96, 162},   {123, 81, 178},  {140, 73, 187},  {149, 69, 191},  {107, 86, 149},
    {150, 66, 159},  {171, 56, 164},  {182, 51, 166},  {65, 140, 180},  {88, 145, 204},
    {100, 148, 216}, {106, 149, 222}, {82, 159, 80},   {114, 173, 57},  {129, 181, 46},
    {137, 185, 40},  {75, 142, 172},  {103, 149, 193}, {118, 152, 203}, {125, 154, 208},
    {65, 169, 146},  {87, 189, 154},  {99, 198, 159},  {105, 203, 160}, {93, 118, 72},
    {129, 113, 45},  {148, 111, 32},  {157, 110, 25},  {72, 165, 112},  {99, 182, 104},
    {112, 191, 100}, {119, 195, 98},  {25, 128, 128},  {76, 128, 128},  {153, 128, 128},
    {203, 128, 128},
}};

/// The first row and column, the height and the last column of an outline, in pixels.
struct Outline {
  int64_t r0, c0, rh, c1;
};

/// Steps 1 to 3: where the outline lies, or false when it is not drawn. Every range test fails on
/// NaN.
bool Place(const Canvas& canvas, int64_t xOffset, int64_t yOffset, const NormRect& rect,
           Outline& out) {
  const float xs = std::max(rect.x, 0.0f);
  const float ys = std::max(rect.y, 0.0f);
  const float width = static_cast<float>(canvas.width);
  const float height = static_cast<float>(canvas.height);
  if (!(ys < 1.0f && xs < 1.0f && rect.width > 0.0f && rect.width < 1.0f && rect.height > 0.0f &&
        rect.height < 1.0f)) {
    return false;
  }
  const int64_t r0 = base::SaturateCast<int32_t>(ys * height) + yOffset;
  const int64_t c0 = base::SaturateCast<int32_t>(xs * width) + xOffset;
  const int64_t h = base::SaturateCast<int32_t>(rect.height * height);
  const int64_t w = base::SaturateCast<int32_t>(rect.width * width);
  if (r0 >= canvas.height - 4 || c0 >= canvas.width - 4 || h < 0 || w < 0 || r0 < 0 || c0 < 0) {
    return false;
  }
  out = {r0, c0, std::min<int64_t>(h, canvas.height - r0 - 2),
         c0 + std::min<int64_t>(w, canvas.width - c0 - 2)};
  return true;
}

void PackedQuad(const Canvas& canvas, int64_t row, int64_t byte, Yuv colour) {
  uint8_t* quad = &canvas.luma[static_cast<size_t>(row) * canvas.stride + byte];
  quad[0] = colour.y;
  quad[1] = colour.cb;
  quad[2] = colour.y;
  quad[3] = colour.cr;
}

void PackedOutline(const Canvas& canvas, const Outline& o, Yuv colour) {
  const int64_t first = (2 * o.c0) & ~int64_t{3};
  const int64_t last = (2 * o.c1) & ~int64_t{3};
  for (const int64_t top : {o.r0, o.r0 + o.rh}) {
    for (int64_t row = top; row < top + 2; ++row) {
      for (int64_t byte = first; byte < last; byte += 4) PackedQuad(canvas, row, byte, colour);
    }
  }
  for (int64_t row = o.r0; row < o.r0 + o.rh; ++row) {
    PackedQuad(canvas, row, first, colour);
    PackedQuad(canvas, row, last, colour);
  }
}

/// Luma bytes [from, to) of one row; with `chromaRow`, the Cb Cr pairs of the same columns.
void SemiPlanarSpan(const Canvas& canvas, int64_t row, int64_t from, int64_t to, Yuv colour,
                    bool chromaRow) {
  uint8_t* luma = &canvas.luma[static_cast<size_t>(row) * canvas.stride];
  for (int64_t c = from; c < to; ++c) luma[c] = colour.y;
  if (!chromaRow) return;
  uint8_t* chroma = &canvas.chroma[static_cast<size_t>(row / 2) * canvas.stride];
  for (int64_t c = from; c < to; c += 2) {
    chroma[c] = colour.cb;
    chroma[c + 1] = colour.cr;
  }
}

void SemiPlanarOutline(const Canvas& canvas, const Outline& o, Yuv colour) {
  const int64_t first = o.c0 & ~int64_t{1};
  const int64_t last = o.c1 & ~int64_t{1};
  const int64_t top = o.r0 & ~int64_t{1};
  const int64_t bottom = (o.r0 + o.rh) & ~int64_t{1};
  for (const int64_t edge : {top, bottom}) {
    SemiPlanarSpan(canvas, edge, first, last, colour, true);
    SemiPlanarSpan(canvas, edge + 1, first, last, colour, false);
  }
  for (int64_t row = top; row < bottom; ++row) {
    SemiPlanarSpan(canvas, row, first, first + 2, colour, true);
    SemiPlanarSpan(canvas, row, last, last + 2, colour, true);
  }
}

}  // namespace

Yuv ColourOf(int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(kColours.size())
             ? kColours[static_cast<size_t>(index)]
             : kColours[0];
}

void OutlineRect(const Canvas& canvas, Yuv colour, int64_t xOffset, int64_t yOffset,
                 const NormRect& rect) {
  if (!canvas.Valid()) return;
  Outline outline{};
  if (!Place(canvas, xOffset, yOffset, rect, outline)) return;
  if (canvas.packed) {
    PackedOutline(canvas, outline, colour);
  } else {
    SemiPlanarOutline(canvas, outline, colour);
  }
}

}  // namespace roi_overlay
