// The AI camera's host record and region report of one frame's result: one tracked face at the
// detection frame's (308.672, 166.282) of 70.102 and a salient region at (240, 80, 96, 72), for an
// output (window 8) of 1280 x 800 whose raw frame is 2,560 x 1,600 (the doubles' mapping: twice the
// output, then over the raw frame). Every expected value is worked out here from those figures.
#include <bit>
#include <cstdint>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

// f = max(1280 / 608, 800 / 448) in single precision.
constexpr float kScale = 1280.0f * 0.0016447369f;

// Offsets of the host record.
constexpr uint64_t kVersion = 0, kFrame = 4, kTimeLow = 8, kOutW = 16, kOutH = 20, kFaceCount = 24,
                   kConst28 = 28, kConst32 = 32, kAttr = 36, kDebug = 48;
constexpr uint64_t kFaces = 52, kNetworkFaces = 3380, kScaleAt = 6708, kCarried = 6712;
constexpr uint64_t kFaceSize = 104, kObjects = 7096, kSalPresent = 7500, kSalBox = 7504,
                   kSalNorm = 7520, kSalConf = 7528, kSalType = 7536, kMapSize = 7544,
                   kMapStride = 7548, kMap = 7552;
// Within a face record.
constexpr uint64_t kNorm = 48, kSquareSmile = 72, kRoll = 88, kYaw = 92, kConf = 96, kId = 100;

using AICamMetadata = vision_test::VisionScenario;

TEST_F(AICamMetadata, OneTrackedFaceAndASalientRegion) {
  Boot();
  ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
  ASSERT_EQ(Step("acmwr", 65536, 1), 0u);

  EXPECT_EQ(Step("acmw", kVersion), 0x20080000u);
  EXPECT_EQ(Step("acmw", kFrame), 65536u);
  EXPECT_EQ(Step("acmw", kTimeLow), 0x56789ABCu);
  EXPECT_EQ(Step("acmw", kOutW), 1280u);
  EXPECT_EQ(Step("acmw", kOutH), 800u);
  EXPECT_EQ(Step("acmw", kFaceCount), 1u);
  EXPECT_EQ(Step("acmw", kConst28), 3300u);
  EXPECT_EQ(Step("acmw", kConst32), 0xFFFFFFFFu);
  EXPECT_EQ(Step("acmw", kAttr), 0u) << "no attributes were computed";
  EXPECT_EQ(Step("acmw", kDebug), 0u) << "no debug block";
  EXPECT_EQ(Step("acmw", kScaleAt), std::bit_cast<uint32_t>(kScale));

  // Scaled: trunc(2.1052632 · 308.672) = 649, · 166.282 = 350, · 70.102 = 147.
  const uint32_t scaled[4] = {649, 350, 147, 147};
  const uint32_t network[4] = {308, 166, 70, 70};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Step("acmw", kFaces + 4 * k), scaled[k]) << k;
    EXPECT_EQ(Step("acmw", kNetworkFaces + 4 * k), network[k]) << k;
  }
  // Normalised: (1298, 700, 294, 294) over (2560, 1600), in thousandths, truncated.
  EXPECT_EQ(Step("acmw", kFaces + kNorm), 437u << 16 | 507u);
  EXPECT_EQ(Step("acmw", kFaces + kNorm + 4), 183u << 16 | 114u);
  EXPECT_EQ(Step("acmw", kFaces + kSquareSmile) & 0xFFFF, 1u) << "square";
  EXPECT_EQ(Step("acmw", kFaces + kRoll), 240u);
  EXPECT_EQ(Step("acmw", kFaces + kYaw), 90u);
  EXPECT_EQ(Step("acmw", kFaces + kConf), 880u);
  EXPECT_EQ(Step("acmw", kFaces + kId), 1u);
  EXPECT_EQ(Step("acmw", kNetworkFaces + kConf), 880u) << "the second array keeps the rest";
  EXPECT_EQ(Step("acmw", kCarried), 1u);
  EXPECT_EQ(Step("acmw", kFaces + kFaceSize), 0u) << "one face only";
  EXPECT_EQ(Step("acmw", kObjects), 0u);

  // Saliency (240, 80, 96, 72) scaled: 505, 168, 202, 151; doubled over the raw frame: 394, 210,
  // 157, 188.
  EXPECT_EQ(Step("acmw", kSalPresent), 1u);
  const uint32_t salient[4] = {505, 168, 202, 151};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Step("acmw", kSalBox + 4 * k), salient[k]) << k;
  EXPECT_EQ(Step("acmw", kSalNorm), 210u << 16 | 394u);
  EXPECT_EQ(Step("acmw", kSalNorm + 4), 188u << 16 | 157u);
  EXPECT_EQ(Step("acmw", kSalConf), 494u);
  EXPECT_EQ(Step("acmw", kSalType), 6u);
  EXPECT_EQ(Step("acmw", kMapSize), 48u << 16 | 76u);
  EXPECT_EQ(Step("acmw", kMapStride), 1u << 16 | 80u) << "stride 80, valid";
  EXPECT_EQ(Step("acmw", kMap + 10 * 80 + 28), 240u << 16 | 240u << 24);
  EXPECT_EQ(Step("acmw", kMap + 9 * 80 + 30), 0u);

  EXPECT_EQ(Step("acmx", 0), 65536u);
  EXPECT_EQ(Step("acmx", 4), 1280u);
  EXPECT_EQ(Step("acmx", 8), 800u);
  EXPECT_EQ(Step("acmx", 12), 1u);
}

TEST_F(AICamMetadata, TheRegionReportClipsTheFaceToTheOutput) {
  Boot();
  ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
  ASSERT_EQ(Step("prroiclr"), 0u);
  ASSERT_EQ(Step("acmwr", 65536, 1), 0u);
  ASSERT_EQ(Step("prroin"), 1u);
  EXPECT_EQ(Step("prroik", 0), 1u) << "region index 1";
  // Node: selector (4), channel (4), time stamp (8), frame (4), face count (4), history channel
  // (4), orientation (4), primary face (4), then face 0 from byte 36: identifier, its rectangle
  // (four floats), a second rectangle, the box over the output, three flag bytes, the confidence,
  // ..., the region type at 84.
  constexpr uint64_t kFace0 = 36;
  EXPECT_EQ(Step("prroiw", 0, 4), 0u) << "channel";
  EXPECT_EQ(Step("prroiw", 0, 16), 65536u);
  EXPECT_EQ(Step("prroiw", 0, 20), 1u);
  EXPECT_EQ(Step("prroiw", 0, 24), 0u) << "history channel";
  EXPECT_EQ(Step("prroiw", 0, 32), 0u) << "the square face is the primary one";
  EXPECT_EQ(Step("prroiw", 0, kFace0), 1u) << "identifier";
  // The box loses a pixel of width and height before scaling: 69.102 · f = 145, so (649, 350,
  // 145, 145), doubled and over 2,560 x 1,600.
  const float rectangle[4] = {1298.0f / 2560, 700.0f / 1600, 290.0f / 2560, 290.0f / 1600};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Step("prroiw", 0, kFace0 + 4 + 4 * k), std::bit_cast<uint32_t>(rectangle[k])) << k;
  }
  // Over the 1,280 x 800 output: (649, 350, 145, 145), as the second rectangle and as the box.
  const float overOutput[4] = {649.0f / 1280, 350.0f / 800, 145.0f / 1280, 145.0f / 800};
  for (const uint64_t at : {kFace0 + 20, kFace0 + 36}) {
    for (uint64_t k = 0; k < 4; ++k) {
      EXPECT_EQ(Step("prroiw", 0, at + 4 * k), std::bit_cast<uint32_t>(overOutput[k])) << at << k;
    }
  }
  EXPECT_EQ(Step("prroiw", 0, kFace0 + 52) >> 16 & 0xFF, 1u) << "have face";
  EXPECT_EQ(Step("prroiw", 0, kFace0 + 56), std::bit_cast<uint32_t>(880.0f));
  EXPECT_EQ(Step("prroiw", 0, kFace0 + 84), 2u) << "region type of a square face";
  EXPECT_EQ(Step("prroiw", 0, 2100) & 0xFF, 1u) << "the node's valid byte";
  EXPECT_EQ(Step("prsalw", 0, 8), 1u) << "one salient rectangle";
  EXPECT_EQ(Step("prsalw", 0, 12), std::bit_cast<uint32_t>(505.0f / 1280));
}

TEST_F(AICamMetadata, AResultWithoutFacesLeavesBothFaceArraysZero) {
  Boot();
  ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
  ASSERT_EQ(Step("prroiclr"), 0u);
  ASSERT_EQ(Step("acmwr", 3, 0), 0u);
  EXPECT_EQ(Step("acmw", kFaceCount), 0u);
  EXPECT_EQ(Step("acmw", kFaces), 0u);
  EXPECT_EQ(Step("acmw", kNetworkFaces), 0u);
  EXPECT_EQ(Step("acmx", 12), 0u);
  EXPECT_EQ(Step("prroiw", 0, 20), 0u) << "no face in the region node";
  EXPECT_EQ(Step("prroiw", 0, 32), 0xFFFF'FFFFu) << "no primary face";
}

}  // namespace

namespace {

using AICamChoices = vision_test::VisionScenario;

TEST_F(AICamChoices, BatchSizesFollowTheMask) {
  Boot();
  struct Case {
    uint64_t mask, count, batch;
  };
  // Sizes 5 to 8 allowed: 3 crops run as 5, 9 as 8; none allowed: 10 whatever the count; the
  // count is cut at 10; bits above the tenth are not sizes.
  constexpr Case kCases[] = {{0x0F0, 3, 5},   {0x0F0, 9, 8}, {0x0F0, 6, 6}, {0, 1, 10},
                             {0, 10, 10},     {0x3FF, 4, 4}, {0x001, 7, 1}, {0x200, 14, 10},
                             {0xFC00, 2, 10}, {0x3FF, 0, 1}};
  for (const Case& c : kCases) {
    EXPECT_EQ(Step("acbatch", c.mask, c.count), c.batch) << std::hex << c.mask << " " << c.count;
  }
}

TEST_F(AICamChoices, TheDetectionFrameKeepsTheAspectRatio) {
  Boot();
  // 608 wide from an aspect of 19 / 14 up, trunc(608 H / W) high; else 448 high.
  EXPECT_EQ(Step("acdetf", 2560, 1600), 608u << 16 | 380u);
  EXPECT_EQ(Step("acdetf", 1216, 896), 608u << 16 | 448u);
  EXPECT_EQ(Step("acdetf", 1920, 1080), 608u << 16 | 342u);
  EXPECT_EQ(Step("acdetf", 1000, 1000), 448u << 16 | 448u);
  EXPECT_EQ(Step("acdetf", 1900, 1400), 608u << 16 | 448u) << "exactly 19 / 14";
  EXPECT_EQ(Step("acdetf", 0, 0), 0u) << "a frame without a size has none";
  EXPECT_EQ(Step("acdetf", 2560, 0), 0u);
}

}  // namespace
