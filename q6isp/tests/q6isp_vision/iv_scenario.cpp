// The detection input's colour: a 1216 x 896 frame of 8 x 4 constant patches whose level 0 fills
// the 608 x 448 canvas at a unit step, once through the CV pipe alone and once as the AI camera
// programs it, captured by the engine's peer on the detection network's call. Judged by ffmpeg's
// full-range BT.601 conversion of the same planes: A = 255 everywhere, R, G, B within 1 wherever a
// pixel lies 3 or more from a patch edge (the pipe's half-step phase and either side's chroma
// interpolation blend the patches' borders); 16-bit planes (value << 8) give the same bytes as
// 8-bit ones.
#include <cstdlib>
#include <vector>

#include "q6isp/tests/q6isp_vision/iv_scene.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace {

namespace colour = vision_test::detection_colour;

/// Level 0 as ffmpeg reads NV12: rows without padding, the luma plane then the CbCr plane.
std::vector<uint8_t> Nv12OfLevel0() {
  using vision_test::PlaneLayout;
  const vision_test::Scene scene = colour::MakeScene();
  const PlaneLayout luma{.kind = PlaneLayout::kLuma,
                         .shift = 1,
                         .bytes = 1,
                         .width = colour::kCanvasWidth,
                         .height = colour::kCanvasHeight,
                         .stride = colour::kCanvasWidth,
                         .offset = 0};
  PlaneLayout chroma = luma;
  chroma.kind = PlaneLayout::kChroma;
  chroma.offset = luma.size();
  std::vector<uint8_t> picture(chroma.size());
  const std::span<std::byte> bytes = std::as_writable_bytes(std::span(picture));
  EXPECT_TRUE(FillPlane(scene, luma, bytes) && FillPlane(scene, chroma, bytes));
  return picture;
}

/// Whether canvas pixel (x, y) lies 3 or more pixels from every other patch.
bool Inside(uint32_t x, uint32_t y) {
  constexpr uint32_t kPatchWidth = colour::kCanvasWidth / colour::kColumns;
  constexpr uint32_t kPatchHeight = colour::kCanvasHeight / colour::kRows;
  constexpr uint32_t kMargin = 3;
  const uint32_t px = x % kPatchWidth, py = y % kPatchHeight;
  return px >= kMargin && px + kMargin < kPatchWidth && py >= kMargin &&
         py + kMargin < kPatchHeight;
}

/// A = 255 everywhere; R, G, B within 1 of ffmpeg's wherever a pixel lies inside its patch.
void ExpectFullRangeBt601(const std::vector<uint8_t>& canvas) {
  ASSERT_EQ(canvas.size(), 1'089'536u);
  const std::vector<uint8_t> reference =
      rig::ffmpeg::Nv12ToArgbFullRange(Nv12OfLevel0(), colour::kCanvasWidth, colour::kCanvasHeight);
  ASSERT_EQ(reference.size(), canvas.size());
  size_t judged = 0;
  for (uint32_t y = 0; y < colour::kCanvasHeight; ++y) {
    for (uint32_t x = 0; x < colour::kCanvasWidth; ++x) {
      const size_t at = 4 * (size_t{y} * colour::kCanvasWidth + x);
      ASSERT_EQ(canvas[at], 255u) << x << "," << y;
      if (!Inside(x, y)) continue;
      ++judged;
      for (unsigned c = 1; c < 4; ++c) {
        ASSERT_LE(std::abs(canvas[at + c] - reference[at + c]), 1)
            << "ARGB"[c] << " at " << x << "," << y << ": " << int{canvas[at + c]} << " against "
            << int{reference[at + c]};
      }
    }
  }
  EXPECT_EQ(judged, size_t{32} * 70 * 106) << "each patch's 70 x 106 inner pixels";
}

class DetectionColour : public vision_test::VisionScenario {
 protected:
  /// The canvas of the pipe's step, from level 0 in samples of `samples` bytes.
  std::vector<uint8_t> Canvas(uint64_t samples) {
    const size_t runs = camera.offline_blocks().runs().size();
    const uint64_t at = Step("ivdetin", samples);
    EXPECT_NE(at, 0u) << samples << "-byte samples";
    EXPECT_EQ(camera.offline_blocks().runs().size(), runs + 1) << "one run of the pipe";
    if (at == 0) return {};
    const std::span<std::byte> canvas = board.bus().Bytes(at, colour::kCanvasBytes);
    const auto* first = reinterpret_cast<const uint8_t*>(canvas.data());
    return {first, first + canvas.size()};
  }
};

TEST_F(DetectionColour, TheCanvasIsFullRangeBt601OfLevelZeroFromEitherSampleSize) {
  Boot();
  const std::vector<uint8_t> canvas = Canvas(1);
  ExpectFullRangeBt601(canvas);
  EXPECT_EQ(Canvas(2), canvas) << "16-bit planes, value << 8";
}

/// The AI camera's own CV-pipe programming: its detection input, as the engine's peer captures
/// it on the detection network's call, with tracking off so that detection runs on every frame.
class DetectionColourThroughTheAICamera : public DetectionColour {
 protected:
  std::vector<uint8_t> Captured(uint64_t frame, uint64_t samples) {
    const size_t before = engine.captures().size();
    EXPECT_EQ(Step("ivframe", 0, frame, samples), 0u);
    board.RunFor(std::chrono::milliseconds(33));
    EXPECT_EQ(engine.captures().size(), before + 1) << "one detection call";
    if (engine.captures().size() != before + 1) return {};
    const auto& inputs = engine.captures().back().inputs;
    EXPECT_EQ(inputs.size(), 1u) << "one kind-0 buffer";
    if (inputs.empty()) return {};
    const auto* first = reinterpret_cast<const uint8_t*>(inputs[0].data());
    return {first, first + inputs[0].size()};
  }
};

TEST_F(DetectionColourThroughTheAICamera, TheDetectionInputIsFullRangeBt601OfLevelZero) {
  Boot();
  ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
  ASSERT_EQ(Step("prwin8", colour::kFrameWidth, colour::kFrameHeight), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  ASSERT_EQ(Step("acprop", 0, 0x1B15, 0), 0u);
  engine.CaptureInputs(9);
  const std::vector<uint8_t> eight = Captured(0, 1);
  ExpectFullRangeBt601(eight);
  EXPECT_EQ(Captured(1, 2), eight) << "16-bit planes, value << 8";
}

}  // namespace
