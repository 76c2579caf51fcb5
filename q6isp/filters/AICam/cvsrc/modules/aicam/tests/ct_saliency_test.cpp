// The saliency node against values worked out by hand from its definition.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"

namespace {

constexpr uint32_t kMapWidth = 76;
constexpr uint32_t kMapHeight = 56;
constexpr uint32_t kOutputStride = 128;  // Rows of the network's output padded to 64 bytes.

/// A saliency network output: raw signed bytes, -128 (no saliency) unless set.
struct Output {
  Output() : bytes(kOutputStride * kMapHeight, 0x80) {}
  void Fill(uint32_t row0, uint32_t row1, uint32_t column0, uint32_t column1, uint8_t raw) {
    for (uint32_t row = row0; row <= row1; ++row) {
      for (uint32_t column = column0; column <= column1; ++column) {
        bytes[row * kOutputStride + column] = raw;
      }
    }
  }
  BmBuffer View() { return {bytes.data(), kMapHeight, kMapWidth, kOutputStride, kBmInt8}; }
  std::vector<uint8_t> bytes;
};

class SaliencyNode : public ::testing::Test {
 protected:
  void SetUp() override {
    ct_test::ClearLog();
    ASSERT_EQ(node.init(nullptr, &state), kAcSuccess);
  }
  /// One frame as the detection handle runs it: the map size from the output description.
  AcStatus Frame(Output& output, bool run) {
    result = {};
    result.saliencyMapWidth = static_cast<uint16_t>(node.config().output.width);
    result.saliencyMapHeight = static_cast<uint16_t>(node.config().output.height);
    node.setRunObjectDetection(run);
    const BmBuffer view = output.View();
    return node.postProcessSaliency(&view, 1, &state, &result);
  }

  AcSaliencyNodeState state{kAcNodeStateVersion, kAcDetPhaseCreated, 0};
  AcSaliencyNode node;
  AcResult result{};
};

TEST_F(SaliencyNode, InitialisesFromTheBuiltInConfiguration) {
  EXPECT_EQ(state.phase, kAcDetPhaseReady);
  EXPECT_EQ(state.frameCounter, kAcDetFirstFrame);
  const AcSaliencyNodeConfig& config = node.config();
  EXPECT_STREQ(config.version, "4");
  EXPECT_EQ(config.output.height, 56u);
  EXPECT_EQ(config.output.width, 76u);
  EXPECT_EQ(config.input.width, 608u);
  EXPECT_FLOAT_EQ(config.outputScale, 0.007647f);
  EXPECT_STREQ(config.outputName, "G_96/Conv_4/Conv2D/q");
  EXPECT_EQ(config.regionThreshold, 63);
  EXPECT_EQ(config.countThreshold, 40);
  EXPECT_FLOAT_EQ(config.confidenceExponent, 0.2f);
}

// One salient block of raw 127 in rows 10-18, columns 30-41 on a 608 x 380 detection frame.
// First map: 0.007647 x 127 = 0.971169, x 255 = 247.6 -> 247 (> 63: one region, its box (30, 10,
// 12, 9)). The search alternates: each strip of the box holds the density d, 0.85 d > 0.1 d, so
// every edge steps out; the strips of the grown box are empty, -0.15 d' < -0.1 d', so every edge
// steps back; after 50 steps the box is (30, 10, 12, 9) again. Final map: (0.971169 - 0.5) / 0.5
// x 255 = 240.3 -> 240; 108 pixels above 40. Source: f = min(76 / 608, 56 / 380) = 0.125, map
// 76 x trunc(0.125 x 379 + 1) = 48; g = 0.125, box x 8 = (240, 80, 96, 72) (505, 168, 202, 151 on
// the host's 1280 x 800); confidence trunc(1000 x (108 / 3648)^0.2) = trunc(494.62) = 494.
TEST_F(SaliencyNode, OneSalientBlockGivesItsBoxAndConfidence) {
  Output output;
  output.Fill(10, 18, 30, 41, 127);
  for (int frame = 0; frame < 2; ++frame) {  // The second starts from the first's box.
    ASSERT_EQ(Frame(output, true), kAcSuccess);
    for (uint32_t row = 0; row < kAcSaliencyMapRows; ++row) {
      for (uint32_t column = 0; column < kAcSaliencyMapStride; ++column) {
        const bool inside = row >= 10 && row <= 18 && column >= 30 && column <= 41;
        ASSERT_EQ(result.saliencyMap[row][column], inside ? 240 : 0) << row << ", " << column;
      }
    }
    EXPECT_EQ(result.saliencyMapStride, 80);
    EXPECT_EQ(result.saliencyMapValid, 1);
    ASSERT_EQ(result.numSaliencyObjects, 1u);
    EXPECT_EQ(result.saliencyObject.confidence, 108);  // Map pixels above countThreshold.

    node.rescaleToSource({608, 380}, &result);
    EXPECT_EQ(result.saliencyMapWidth, 76);
    EXPECT_EQ(result.saliencyMapHeight, 48);
    const AcObject& object = result.saliencyObject;
    EXPECT_EQ(object.type, 6u);
    EXPECT_FLOAT_EQ(object.x, 240);
    EXPECT_FLOAT_EQ(object.y, 80);
    EXPECT_FLOAT_EQ(object.width, 96);
    EXPECT_FLOAT_EQ(object.height, 72);
    EXPECT_EQ(object.confidence, 494);
  }
}

TEST_F(SaliencyNode, WithoutTheRunFlagOnlyTheMapIsMade) {
  Output output;
  output.Fill(10, 18, 30, 41, 127);
  ASSERT_EQ(Frame(output, false), kAcSuccess);
  EXPECT_EQ(result.numSaliencyObjects, 0u);
  EXPECT_EQ(result.saliencyMap[10][30], 240);
  EXPECT_EQ(result.saliencyMapValid, 1);
  node.rescaleToSource({608, 380}, &result);
  EXPECT_EQ(result.saliencyMapHeight, 48);
  EXPECT_FLOAT_EQ(result.saliencyObject.x, 0);
}

TEST_F(SaliencyNode, AnEmptyOutputGivesAZeroMapAndNoObject) {
  Output output;
  ASSERT_EQ(Frame(output, true), kAcSuccess);
  EXPECT_EQ(result.numSaliencyObjects, 0u);
  for (const auto& row : result.saliencyMap) {
    for (uint8_t byte : row) ASSERT_EQ(byte, 0);
  }
}

// A raw 40: 0.30588 x 255 = 77.999 -> 77, salient; final (0.30588 - 0.5) < 0 -> 0.
TEST_F(SaliencyNode, ABlockBelowTheProbabilityOffsetKeepsItsBoxButAZeroMap) {
  Output output;
  output.Fill(0, 3, 0, 3, 40);
  ASSERT_EQ(Frame(output, true), kAcSuccess);
  ASSERT_EQ(result.numSaliencyObjects, 1u);
  EXPECT_EQ(result.saliencyObject.confidence, 16);
  EXPECT_EQ(result.saliencyMap[0][0], 0);
}

TEST(SaliencyNodeConfig, ABoxWithoutPixelsAboveTheCountThresholdLeavesNoObject) {
  AcSaliencyNodeConfig config;
  AcSaliencyNodeState state{kAcNodeStateVersion, kAcDetPhaseCreated, 0};
  {
    AcSaliencyNode builtIn;
    ASSERT_EQ(builtIn.init(nullptr, &state), kAcSuccess);
    config = builtIn.config();
  }
  config.countThreshold = 250;  // Above the block's 247.
  AcSaliencyNode node;
  ASSERT_EQ(node.init(reinterpret_cast<const uint8_t*>(&config), &state), kAcSuccess);
  Output output;
  output.Fill(10, 18, 30, 41, 127);
  AcResult result{};
  result.saliencyMapWidth = kMapWidth;
  result.saliencyMapHeight = kMapHeight;
  node.setRunObjectDetection(true);
  const BmBuffer view = output.View();
  ASSERT_EQ(node.postProcessSaliency(&view, 1, &state, &result), kAcSuccess);
  EXPECT_EQ(result.numSaliencyObjects, 0u);
  EXPECT_FLOAT_EQ(result.saliencyObject.width, 0);
  EXPECT_EQ(result.saliencyMap[10][30], 240);
}

TEST_F(SaliencyNode, MissingOrMissizedOutputsMarkTheMapInvalid) {
  result.saliencyMapValid = 1;
  result.saliencyMapWidth = kMapWidth;
  result.saliencyMapHeight = kMapHeight;
  EXPECT_EQ(node.postProcessSaliency(nullptr, 0, &state, &result), kAcInvalidArgument);
  EXPECT_EQ(result.saliencyMapValid, 0);
  EXPECT_NE(ct_test::Log().find("Missing saliency map output!"), std::string::npos);

  Output output;
  BmBuffer view = output.View();
  view.width = 75;
  result.saliencyMapValid = 1;
  EXPECT_EQ(node.postProcessSaliency(&view, 1, &state, &result), kAcInvalidArgument);
  EXPECT_EQ(result.saliencyMapValid, 0);
  EXPECT_NE(ct_test::Log().find("Incorrectly sized saliency map output!"), std::string::npos);
}

TEST(SaliencyNodeInit, RefusesAWrongStateVersionOrPhase) {
  ct_test::ClearLog();
  AcSaliencyNode node;
  AcSaliencyNodeState wrongVersion{2, kAcDetPhaseCreated, 0};
  EXPECT_EQ(node.init(nullptr, &wrongVersion), kAcStateVersionMismatch);
  EXPECT_NE(ct_test::Log().find("Incorrect det node state version (2 vs 1)"), std::string::npos);
  AcSaliencyNodeState wrongPhase{kAcNodeStateVersion, 0x1234, 0};
  EXPECT_EQ(node.init(nullptr, &wrongPhase), kAcInvalidArgument);
}

// The box search alone, on maps written straight into a result.
class SaliencyBoxSearch : public ::testing::Test {
 protected:
  SaliencyBoxSearch() : work(51604) {
    result.saliencyMapWidth = kMapWidth;
    result.saliencyMapHeight = kMapHeight;
    result.saliencyMapValid = 1;
  }
  void Fill(uint32_t row0, uint32_t row1, uint32_t column0, uint32_t column1, uint8_t byte) {
    for (uint32_t row = row0; row <= row1; ++row) {
      for (uint32_t column = column0; column <= column1; ++column) {
        result.saliencyMap[row][column] = byte;
      }
    }
  }
  AcStatus Search(uint32_t iterations) {
    BmBuffer map{&result.saliencyMap[0][0], kMapHeight, kMapWidth, kAcSaliencyMapStride, kBmUint8};
    return convertSaliencyMapToBoundingBoxes(&map, &result, work.data(),
                                             static_cast<uint32_t>(work.size()), 63, 0.15f, 0.1f,
                                             &previous, iterations);
  }
  void ExpectBox(float x, float y, float width, float height) {
    ASSERT_EQ(result.numSaliencyObjects, 1u);
    EXPECT_FLOAT_EQ(result.saliencyObject.x, x);
    EXPECT_FLOAT_EQ(result.saliencyObject.y, y);
    EXPECT_FLOAT_EQ(result.saliencyObject.width, width);
    EXPECT_FLOAT_EQ(result.saliencyObject.height, height);
  }

  std::vector<uint8_t> work;
  AcResult result{};
  AcObject previous{};
};

TEST_F(SaliencyBoxSearch, StartsFromTheLargestRegionTheLaterOneOnEqualAreas) {
  Fill(2, 4, 2, 4, 200);      // 9 pixels
  Fill(20, 22, 50, 52, 200);  // 9 pixels, later in raster order
  Fill(40, 40, 10, 14, 200);  // 5 pixels
  ASSERT_EQ(Search(0), kAcSuccess);
  ExpectBox(50, 20, 3, 3);
  EXPECT_EQ(result.saliencyObject.type, 6u);
  EXPECT_EQ(result.saliencyObject.confidence, 1);
}

TEST_F(SaliencyBoxSearch, ARegionShapedLikeAUIsOneRegion) {
  // Two columns joined at the bottom: the right column's label folds into the left's.
  Fill(10, 20, 5, 6, 200);
  Fill(10, 20, 15, 16, 200);
  Fill(19, 20, 5, 16, 200);
  ASSERT_EQ(Search(0), kAcSuccess);
  ExpectBox(5, 10, 12, 11);
}

TEST_F(SaliencyBoxSearch, KeepsThePreviousBoxWhileItHoldsMoreThanHalfThePeak) {
  Fill(30, 40, 30, 50, 200);            // The largest region
  Fill(5, 6, 5, 6, 101);                // 101 > 200 / 2
  previous = {0, 6, 4, 4, 3, 3, 1, 0};  // Box (4, 4, 3, 3), confidence 1.
  ASSERT_EQ(Search(0), kAcSuccess);
  ExpectBox(4, 4, 3, 3);
  result.numSaliencyObjects = 0;
  Fill(5, 6, 5, 6, 100);  // Exactly half: the largest region instead.
  ASSERT_EQ(Search(0), kAcSuccess);
  ExpectBox(30, 30, 21, 11);
  result.numSaliencyObjects = 0;
  previous.confidence = 0;  // No salient pixels counted last time.
  Fill(5, 6, 5, 6, 255);
  ASSERT_EQ(Search(0), kAcSuccess);
  ExpectBox(30, 30, 21, 11);
}

// The summed-area table at the work buffer's start (57 x 77 floats): each square (byte / 255)^2,
// exact in double precision, joins the row's single-precision running sum in double precision
// and the sum is rounded once. Three bytes of 1 in row 0 give the sums 0x1.020306p-16,
// 0x1.020306p-15 and 0x1.83048ap-15 (worked out with exact rationals); rounding each square to
// single precision first would give 0x1.830488p-15 for the third.
TEST_F(SaliencyBoxSearch, TheTableAddsEachSquareToASinglePrecisionRowSum) {
  Fill(0, 0, 0, 2, 1);
  Fill(10, 18, 30, 41, 247);  // A region to search from.
  ASSERT_EQ(Search(0), kAcSuccess);
  const auto* table = reinterpret_cast<const float*>(work.data());
  constexpr uint32_t kRow = kMapWidth + 1;
  EXPECT_EQ(table[kRow + 1], 0x1.020306p-16f);
  EXPECT_EQ(table[kRow + 2], 0x1.020306p-15f);
  EXPECT_EQ(table[kRow + 3], 0x1.83048ap-15f);
  EXPECT_EQ(table[2 * kRow + 3], 0x1.83048ap-15f);  // Row 1 adds nothing.
  EXPECT_EQ(table[kRow], 0.0f);                     // The first column stays zero.
}

TEST_F(SaliencyBoxSearch, RefusesWithoutRoomOrAValidMap) {
  BmBuffer map{&result.saliencyMap[0][0], kMapHeight, kMapWidth, kAcSaliencyMapStride, kBmUint8};
  Fill(2, 4, 2, 4, 200);
  EXPECT_EQ(convertSaliencyMapToBoundingBoxes(&map, &result, work.data(), 4 * 57 * 77 - 1, 63,
                                              0.15f, 0.1f, &previous, 50),
            kAcInvalidArgument);
  EXPECT_EQ(convertSaliencyMapToBoundingBoxes(&map, &result, work.data(), 4 * 57 * 77 + 100, 63,
                                              0.15f, 0.1f, &previous, 50),
            kAcScratchTooSmall);
  result.saliencyMapValid = 0;
  EXPECT_EQ(Search(50), kAcInvalidArgument);
  EXPECT_EQ(result.numSaliencyObjects, 0u);
}

// A checkerboard of salient pixels needs a label for each of its N / 2 = 2,128 pixels; the
// labelling has N / 4 = 1,064. The first 1,064 salient pixels in raster order (38 a row: rows 0
// to 27) get a label each, every later one stays unlabelled, and of the equal areas the highest
// label wins: the last salient pixel of row 27, (75, 27). Arrays of exactly the capacity let the
// sanitizer see any write past them.
TEST(SaliencyRegions, ACheckerboardNeedingMoreLabelsThanTheCapacityLabelsOnlyWhatFits) {
  std::vector<uint8_t> bytes(kMapWidth * kMapHeight);
  for (uint32_t row = 0; row < kMapHeight; ++row) {
    for (uint32_t column = 0; column < kMapWidth; ++column) {
      bytes[row * kMapWidth + column] = (row + column) % 2 == 0 ? 255 : 0;
    }
  }
  const uint32_t capacity = kMapWidth * kMapHeight / 4;
  std::vector<int32_t> areas(capacity), parents(capacity);
  std::vector<AcRect> boxes(capacity);
  std::vector<uint16_t> labelMap(kMapWidth * kMapHeight, 0xFFFF);
  BmBuffer map{bytes.data(), kMapHeight, kMapWidth, kMapWidth, kBmUint8};
  BmBuffer labels{reinterpret_cast<uint8_t*>(labelMap.data()), kMapHeight, kMapWidth, 2 * kMapWidth,
                  kBmUint16};
  AcRect box{};
  ASSERT_EQ(getLargestConnectedRegion(&map, &labels, areas.data(), boxes.data(), parents.data(),
                                      capacity, 63, &box),
            kAcSuccess);
  EXPECT_FLOAT_EQ(box.x, 75);
  EXPECT_FLOAT_EQ(box.y, 27);
  EXPECT_FLOAT_EQ(box.width, 1);
  EXPECT_FLOAT_EQ(box.height, 1);
  EXPECT_EQ(labelMap[27 * kMapWidth + 75], capacity - 1);
  EXPECT_EQ(labelMap[28 * kMapWidth + 0], 0xFFFF);  // The first pixel past the capacity.
  EXPECT_EQ(labelMap[55 * kMapWidth + 75], 0xFFFF);
}

// The same map through the node: the work buffer holds its labelling and the box is the 1 x 1
// region's, grown and shrunk by the search (each strip of a 1 x 1 box is the box).
TEST_F(SaliencyNode, ACheckerboardOutputStaysInsideTheWorkBuffer) {
  Output output;
  for (uint32_t row = 0; row < kMapHeight; ++row) {
    for (uint32_t column = row % 2; column < kMapWidth; column += 2)
      output.Fill(row, row, column, column, 127);
  }
  ASSERT_EQ(Frame(output, true), kAcSuccess);
  EXPECT_EQ(result.numSaliencyObjects, 1u);
}

}  // namespace
