// The overlays against pixel references worked out here, and frames whose rectangles, offsets,
// margins and maps reach outside them: nothing is written past the frame.
#include "q6isp/service/ROIService/roi_overlay.h"

#include <vector>

#include <gtest/gtest.h>

#include "q6isp/service/ROIService/roi_records.h"

namespace {

using roi_overlay::Canvas;
using roi_overlay::Yuv;

constexpr uint8_t kGuard = 0xA5;
constexpr Yuv kWhite{240, 240, 240};

/// A semi-planar frame in memory with guard bytes after each plane.
struct Frame {
  Frame(int32_t w, int32_t h)
      : width(w),
        height(h),
        luma(size_t(w) * h + kSlack, 0),
        chroma(size_t(w) * h / 2 + kSlack, 0) {
    std::fill(luma.begin() + w * h, luma.end(), kGuard);
    std::fill(chroma.begin() + w * h / 2, chroma.end(), kGuard);
  }
  Canvas canvas() {
    return roi_overlay::CanvasOver({luma.data(), size_t(width) * height},
                                   {chroma.data(), size_t(width) * height / 2}, width, height,
                                   static_cast<uint32_t>(width));
  }
  bool GuardsIntact() const {
    for (size_t i = size_t(width) * height; i < luma.size(); ++i) {
      if (luma[i] != kGuard) return false;
    }
    for (size_t i = size_t(width) * height / 2; i < chroma.size(); ++i) {
      if (chroma[i] != kGuard) return false;
    }
    return true;
  }
  uint8_t Y(int x, int y) const { return luma[size_t(y) * width + x]; }
  static constexpr size_t kSlack = 4096;
  int32_t width, height;
  std::vector<uint8_t> luma, chroma;
};

// Rows r0 = 0.25 x 40 = 10 and r0 + rh = 10 + 0.5 x 40 = 30, columns c0 = 16 to c1 = 16 + 32.
TEST(RoiOverlay, OutlinesASemiPlanarRectangle) {
  Frame frame(64, 40);
  roi_overlay::OutlineRect(frame.canvas(), kWhite, 0, 0, {0.25f, 0.25f, 0.5f, 0.5f});
  std::vector<uint8_t> expected(64 * 40, 0);
  for (int row : {10, 11, 30, 31}) {
    for (int c = 16; c < 48; ++c) expected[row * 64 + c] = 240;
  }
  for (int row = 10; row < 30; ++row) {
    for (int c : {16, 17, 48, 49}) expected[row * 64 + c] = 240;
  }
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.luma.begin()));
  EXPECT_EQ(frame.chroma[5 * 64 + 16], 240);  // Cb of chroma row 10 / 2
  EXPECT_TRUE(frame.GuardsIntact());
}

// A packed frame of 32 x 20 pixels, 64 bytes a row: r0 = 5, c0 = 8, rh = 10, c1 = 24; the edges
// are Y Cb Y Cr quadruples over bytes 16 to 48, and one quadruple at bytes 16 and 48.
TEST(RoiOverlay, OutlinesAPackedRectangle) {
  std::vector<uint8_t> bytes(64 * 20, 0);
  const Canvas canvas = roi_overlay::CanvasOver(bytes, {}, 32, 20, 64);
  ASSERT_TRUE(canvas.packed);
  const Yuv red = roi_overlay::ColourOf(2);
  roi_overlay::OutlineRect(canvas, red, 0, 0, {0.25f, 0.25f, 0.5f, 0.5f});
  std::vector<uint8_t> expected(64 * 20, 0);
  const auto quad = [&](int row, int byte) {
    const uint8_t q[4] = {red.y, red.cb, red.y, red.cr};
    std::copy(std::begin(q), std::end(q), expected.begin() + row * 64 + byte);
  };
  for (const int row : {5, 6, 15, 16}) {
    for (int byte = 16; byte < 48; byte += 4) quad(row, byte);
  }
  for (int row = 5; row < 15; ++row) {
    quad(row, 16);
    quad(row, 48);
  }
  EXPECT_EQ(bytes, expected);
}

TEST(RoiOverlay, SkipsRectanglesOutsideTheFrameOrNotANumber) {
  Frame frame(64, 40);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const roi_overlay::NormRect r : {roi_overlay::NormRect{0.97f, 0.1f, 0.5f, 0.5f},
                                        {nan, 0.1f, 0.2f, 0.2f},
                                        {0.1f, 0.1f, nan, 0.2f},
                                        {0.1f, 0.1f, 1.0f, 0.2f},
                                        {0.1f, 0.1f, 0.0f, 0.2f}}) {
    roi_overlay::OutlineRect(frame.canvas(), kWhite, 0, 0, r);
  }
  roi_overlay::OutlineRect(frame.canvas(), kWhite, 4000, 0, {0.1f, 0.1f, 0.2f, 0.2f});
  EXPECT_TRUE(std::all_of(frame.luma.begin(), frame.luma.begin() + 64 * 40,
                          [](uint8_t v) { return v == 0; }));
}

// Glyph pixels stand on the baseline: "1" at column 3, baseline 9, scale 1 lights the font's own
// bitmap in rows 2 to 8.
TEST(RoiOverlay, LabelGlyphsStandOnTheBaseline) {
  Frame frame(32, 16);
  roi_overlay::DrawLabel(frame.canvas(), kWhite, "1", 9, 3, 1);
  const roi_overlay::Glyph* one = roi_overlay::GlyphOf('1');
  ASSERT_NE(one, nullptr);
  for (int j = 0; j < one->height; ++j) {
    for (int i = 0; i < one->width; ++i) {
      const bool lit = one->bitmap[j * one->width + i] == '#';
      EXPECT_EQ(frame.Y(3 + i, 2 + j), lit ? 240 : 0) << i << "," << j;
    }
  }
}

// F5: a label anchored near the corners, or moved by large offsets, writes only inside.
TEST(RoiOverlay, LabelPixelsAreClippedToTheFrame) {
  Frame frame(40, 30);
  for (const auto& [baseline, column] :
       {std::pair<int64_t, int64_t>{2, 30}, {35, 0}, {29, -20}, {100000, 5}, {15, 38}}) {
    roi_overlay::DrawLabel(frame.canvas(), kWhite, "F 1234567", baseline, column, 3);
  }
  EXPECT_TRUE(frame.GuardsIntact());
  EXPECT_EQ(roi_overlay::LabelScale(1080), 5);
  EXPECT_EQ(roi_overlay::LabelScale(359), 1);
}

TEST(RoiOverlay, MissingGlyphsAndLowerCase) {
  EXPECT_EQ(roi_overlay::GlyphOf('a'), roi_overlay::GlyphOf('A'));
  EXPECT_NE(roi_overlay::GlyphOf('x'), roi_overlay::GlyphOf('X'));
  EXPECT_EQ(roi_overlay::GlyphOf('@'), nullptr);
  EXPECT_EQ(roi_overlay::GlyphOf('O')->bitmap, roi_overlay::GlyphOf('0')->bitmap);
  EXPECT_EQ(roi_overlay::Font().size(), 61u);
  const Yuv beyond = roi_overlay::ColourOf(46);
  EXPECT_EQ(beyond.y, 0);
  EXPECT_EQ(roi_overlay::ColourOf(-1).cb, 0);
}

sROISaliencyNode MapNode(uint16_t w, uint16_t h, uint16_t stride, uint8_t value) {
  sROISaliencyNode node{};
  node.mapWidth = w;
  node.mapHeight = h;
  node.mapStride = stride;
  node.mapValid = 1;
  std::fill(std::begin(node.map), std::end(node.map), value);
  return node;
}

// A 2 x 2 map of value 128 with cells of 6 at margin 4: R = 4 x 32, G = 4 x 96 -> 255, B = 128.
TEST(RoiOverlay, SaliencyInsetCellsInFalseColour) {
  Frame frame(64, 40);
  const uint32_t config = 1 | (4u << 8);
  roi_overlay::DrawSaliency(frame.canvas(), MapNode(2, 2, 2, 128), config, 0, 0, 0);
  const int r = 128, g = 255, b = 128;
  const uint8_t y = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  for (int row = 4; row < 16; ++row) {
    for (int c = 4; c < 16; ++c) EXPECT_EQ(frame.Y(c, row), y) << c << "," << row;
  }
  EXPECT_EQ(frame.Y(16, 4), 0);
  EXPECT_EQ(frame.Y(3, 4), 0);
}

// F6: a margin far outside, a stride below the width, and a map larger than the node's.
TEST(RoiOverlay, SaliencyStaysInsideTheFrameAndTheNode) {
  Frame frame(64, 40);
  const uint32_t far = 1 | (4095u << 8);
  for (uint8_t corner = 0; corner < 5; ++corner) {
    roi_overlay::DrawSaliency(frame.canvas(), MapNode(80, 56, 80, 200), far, corner, 0, 0);
  }
  EXPECT_TRUE(frame.GuardsIntact());
  Frame clean(64, 40);
  roi_overlay::DrawSaliency(clean.canvas(), MapNode(4, 4, 3, 200), 1, 0, 0, 0);
  roi_overlay::DrawSaliency(clean.canvas(), MapNode(100, 60, 100, 200), 1, 0, 0, 0);
  EXPECT_TRUE(std::all_of(clean.luma.begin(), clean.luma.begin() + 64 * 40,
                          [](uint8_t v) { return v == 0; }));
}

}  // namespace
