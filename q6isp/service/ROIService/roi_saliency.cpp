// The saliency overlay: the salient rectangles over the frame, and the saliency map as a
// false-colour inset in a corner with the rectangles again inside it. Semi-planar frames only.
#include <algorithm>

#include "base/bits.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/service/ROIService/roi_overlay.h"
#include "vrn/buffer/CBuffer.h"

using roi_overlay::Canvas;
using roi_overlay::Yuv;

namespace {

namespace saliency_config {
inline constexpr base::Bit kEnable{0};
inline constexpr base::Field kHalfCell{.shift = 4, .width = 4};
inline constexpr base::Field kMargin{.shift = 8, .width = 12};
inline constexpr base::Field kAspectGate{.shift = 24, .width = 8};
}  // namespace saliency_config

constexpr int32_t kDefaultCell = 6;
constexpr int64_t kColourWhite = 1;

/// The false colour of a map value.
Yuv SaliencyColour(uint8_t v) {
  const auto channel = [](int32_t value) { return std::clamp(4 * value, 0, 255); };
  const int32_t r = channel(v < 192 ? v - 96 : 288 - v);
  const int32_t g = channel(v < 128 ? v - 32 : 224 - v);
  const int32_t b = channel(v < 64 ? v + 32 : 160 - v);
  return {static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
          static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
          static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

/// a > 0 draws only when 9 x width <= a x height, a < 0 only when 9 x width >= |a| x height.
bool AspectAllows(int8_t gate, int32_t width, int32_t height) {
  const int64_t wide = 9 * int64_t{width};
  if (gate > 0) return wide <= int64_t{gate} * height;
  if (gate < 0) return wide >= -int64_t{gate} * height;
  return true;
}

struct Inset {
  int64_t x, y;  ///< Top left, even.
  int64_t width, height;
  int32_t cell;
};

Inset PlaceInset(uint32_t config, uint8_t corner, const sROISaliencyNode& node, int32_t width,
                 int32_t height, uint32_t xOffset, uint32_t yOffset) {
  const uint32_t half = saliency_config::kHalfCell.in(config);
  const int32_t cell = half != 0 ? static_cast<int32_t>(2 * half) : kDefaultCell;
  const int64_t sw = int64_t{cell} * node.mapWidth;
  const int64_t sh = int64_t{cell} * node.mapHeight;
  const int64_t m = saliency_config::kMargin.in(config);
  int64_t x = 0, y = 0;
  switch (corner & 0xF) {
    case 0:
      x = m, y = m;
      break;
    case 1:
      x = width - m - sw, y = m;
      break;
    case 2:
      x = width - m - sw, y = height - m - sh;
      break;
    case 3:
      x = m, y = height - m - sh;
      break;
    default:
      break;
  }
  // Rounded down to even, also below 0.
  x = (x + xOffset) & ~int64_t{1};
  y = (y + yOffset) & ~int64_t{1};
  return {x, y, sw, sh, cell};
}

/// One cell: s x s luma pixels and (s/2) x (s/2) Cb Cr pairs, or nothing unless wholly inside.
void FillCell(const Canvas& canvas, int64_t x, int64_t y, int32_t s, Yuv colour) {
  if (x < 0 || y < 0 || x + s > canvas.width || y + s > canvas.height) return;
  for (int64_t row = y; row < y + s; ++row) {
    uint8_t* luma = &canvas.luma[static_cast<size_t>(row) * canvas.stride];
    std::fill(luma + x, luma + x + s, colour.y);
  }
  for (int64_t row = y / 2; row < y / 2 + s / 2; ++row) {
    uint8_t* chroma = &canvas.chroma[static_cast<size_t>(row) * canvas.stride];
    for (int64_t c = x; c < x + 2 * (s / 2); c += 2) {
      chroma[c] = colour.cb;
      chroma[c + 1] = colour.cr;
    }
  }
}

/// The map fits its node: a stride of at least its width, and rows within the node's map.
bool MapFits(const sROISaliencyNode& node) {
  return node.mapStride >= node.mapWidth &&
         uint64_t{node.mapStride} * node.mapHeight <= sROISaliencyNode::kMaxMap;
}

}  // namespace

namespace roi_overlay {

void DrawSaliency(const Canvas& canvas, const sROISaliencyNode& node, uint32_t config,
                  uint8_t corner, uint32_t xOffset, uint32_t yOffset) {
  if (!MapFits(node)) return;
  const Yuv white = ColourOf(kColourWhite);
  const uint32_t rectangles =
      std::min<uint32_t>(node.rectangleCount, sROISaliencyNode::kMaxRectangles);
  for (uint32_t i = 0; i < rectangles; ++i) {
    const float* r = node.Rectangle(i);
    OutlineRect(canvas, white, xOffset, yOffset, {r[0], r[1], r[2], r[3]});
  }
  const Inset inset =
      PlaceInset(config, corner, node, canvas.width, canvas.height, xOffset, yOffset);
  for (uint32_t j = 0; j < node.mapHeight; ++j) {
    for (uint32_t i = 0; i < node.mapWidth; ++i) {
      FillCell(canvas, inset.x + int64_t{i} * inset.cell, inset.y + int64_t{j} * inset.cell,
               inset.cell, SaliencyColour(node.map[size_t{j} * node.mapStride + i]));
    }
  }
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float sw = static_cast<float>(inset.width), sh = static_cast<float>(inset.height);
  for (uint32_t i = 0; i < rectangles; ++i) {
    const float* r = node.Rectangle(i);
    OutlineRect(canvas, white, 0, 0,
                {(r[0] * sw + static_cast<float>(inset.x)) / w,
                 (r[1] * sh + static_cast<float>(inset.y)) / h, r[2] * sw / w, r[3] * sh / h});
  }
}

}  // namespace roi_overlay

void CROIService::SaliencyDisplay(uint32_t channel, CBuffer* buffer, int32_t width, int32_t height,
                                  uint32_t stream, uint32_t xOffset, uint32_t yOffset) {
  if (channel >= kChannels || buffer == nullptr || !saliency_config::kEnable.in(saliencyConfig)) {
    return;
  }
  const auto gate = static_cast<int8_t>(saliency_config::kAspectGate.in(saliencyConfig));
  if (!AspectAllows(gate, width, height)) return;
  if (stream != 0 && stream != overlayStream) return;
  CScopedLock drawing(drawLock);
  sROISaliencyNode& node = drawSaliencyNode;
  {
    CScopedLock guard(lock);
    node = saliencyNodes[channel];
  }
  if (!OverlayCurrent(node.timestamp) || node.mapValid == 0 || node.mapWidth == 0 ||
      node.mapHeight == 0 || node.mapStride == 0 || buffer->PlaneGet(1).address.value() == 0) {
    return;
  }
  const Canvas canvas = roi_overlay::CanvasOf(*buffer, width, height);
  if (!canvas.Valid() || canvas.packed) return;
  roi_overlay::DrawSaliency(canvas, node, saliencyConfig, saliencyCorner, xOffset, yOffset);
  buffer->WriteBack();
}
