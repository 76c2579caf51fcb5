// The face attribute node against values worked out by hand from its definition.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"

namespace {

// The attribute network's output buffer and offsets, output-major, as the filter lays them out.
constexpr uint32_t kOutputBytes = 104704;
constexpr uint32_t kOffsets[kAcAttrOutputs] = {81920, 16384, 49152, 32768, 98304, 65536, 0};
constexpr uint32_t kInputBytes = 655360;
constexpr uint32_t kOutputMajor = 5;  // Any layout word but 1.

/// A handle over batch buffers of the filter's sizes.
class AttrEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ct_test::ClearLog();
    ASSERT_EQ(AcAttrCreate(&handle, &argument, &state), kAcSuccess);
    pointers.layout = kOutputMajor;
    pointers.input = {reinterpret_cast<uintptr_t>(input.data()), kInputBytes};
    pointers.output = {reinterpret_cast<uintptr_t>(output.data()), kOutputBytes};
    std::memcpy(pointers.outputOffsets, kOffsets, sizeof kOffsets);
    // The detection frame 608 x 380 of a 2560 x 1600 frame: 8-bit levels 1280 x 800 and down.
    control = {608,
               380,
               {0, 3, {1280, 640, 320}, {800, 400, 200}, {{1280, 1280}, {640, 640}, {320, 320}}},
               0};
  }
  void TearDown() override { EXPECT_EQ(AcAttrDestroy(handle), kAcSuccess); }

  /// Output k's row `row` of face `face` (one value a row, 64-byte rows).
  uint8_t& OutputByte(uint32_t face, uint32_t k, uint32_t row, uint32_t rowsPerFace) {
    return output[kOffsets[k] + (face * rowsPerFace + row) * 64];
  }

  AcAttrHandle* handle = nullptr;
  uint8_t argument = 0;
  AcAttrNodeState state{};
  AcAttrNetBufferPointers pointers{};
  AcAttrNetBuffers buffers{};
  AcAttrNetInputCropControls crops{};
  AcAttrControl control{};
  std::vector<uint8_t> input = std::vector<uint8_t>(kInputBytes);
  std::vector<uint8_t> output = std::vector<uint8_t>(kOutputBytes);
};

TEST_F(AttrEntry, ParametersOfTheBuiltInConfiguration) {
  AcAttrParams params{};
  ASSERT_EQ(AcAttrGetParams(handle, &state, &params), kAcSuccess);
  EXPECT_EQ(state.version, 1u);
  EXPECT_EQ(params.smileThreshold, 70u);
  EXPECT_EQ(params.blinkThreshold, 60u);
  EXPECT_EQ(params.inputBatchSize, 655360u);  // round64(4 x 128) x 128 x 10
  EXPECT_EQ(params.outputBatchSize, 23040u);  // 10 x (2 + 3 + 3 + 4 + 10 + 10 + 4) x 64
  EXPECT_EQ(params.outputChannels[4], 10u);
  EXPECT_EQ(params.outputTypes[6], 1u);
  EXPECT_FLOAT_EQ(params.outputScales[6], 0.003369f);
  EXPECT_STREQ(params.outputNames[0], "conv2d_sm/convolution/q");
  EXPECT_STREQ(params.procedureNames[0], "");
  EXPECT_STREQ(params.procedureNames[10], "procedure_10");
}

// The frame's face, program 12's output for it, and the attributes worked out by hand:
// smile logits -20, 20 x 0.063269 -> p = 0.926276, (0.226276 / 0.3) x 100 + 0.5 -> 75;
// left blink 0, 30, -40 x 0.047911 -> p = 0.18669, 0.78584, 0.02747 (not rejected), (0.18584 /
// 0.4) x 100 + 0.5 -> 46; right 10, -10, -60 x 0.061097 -> p1 = 0.22518 < 0.6 -> -1;
// pitch flat -> 0; yaw bin 4 = 30 x 0.253249 -> -8.955 -> -9, inside the limits;
// eye 89, 119, 205, 125 x 0.003369 -> 0.29984, 0.40091, 0.69065, 0.42113. The enlarged box of
// (308.672, 166.282, 70.102, 70.102) is (305.1669, 162.7769, 77.1122, 77.1122), half sizes
// 7.71122: eye A centred at (358.424, 195.251) -> (350.713, 187.540, 15.422, 15.422), eye B at
// (328.288, 193.692) -> (320.577, 185.981, 15.422, 15.422). On the host's 1280 x 800 (x 1280 /
// 608): (738.34, 394.82, 32.47, 32.47) and (674.90, 391.54, 32.47, 32.47).
TEST_F(AttrEntry, TheFramesFaceGetsItsAttributes) {
  AcResult result{};
  result.numFaces = 1;
  result.faces[0] = {.id = 1,
                     .x = 308.672f,
                     .y = 166.282f,
                     .width = 70.102f,
                     .height = 70.102f,
                     .valid = 1,
                     .square = 1};
  const int8_t smile[] = {-20, 20}, left[] = {0, 30, -40}, right[] = {10, -10, -60};
  for (uint32_t r = 0; r < 2; ++r)
    OutputByte(0, kAcAttrSmile, r, 2) = static_cast<uint8_t>(smile[r]);
  for (uint32_t r = 0; r < 3; ++r) {
    OutputByte(0, kAcAttrLeftBlink, r, 3) = static_cast<uint8_t>(left[r]);
    OutputByte(0, kAcAttrRightBlink, r, 3) = static_cast<uint8_t>(right[r]);
  }
  OutputByte(0, kAcAttrYaw, 4, 10) = 30;
  const uint8_t eye[] = {89, 119, 205, 125};
  for (uint32_t r = 0; r < 4; ++r) OutputByte(0, kAcAttrEye, r, 4) = eye[r];

  ASSERT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcSuccess);
  EXPECT_EQ(crops.numCrops, 1u);
  EXPECT_EQ(state.cropValid[0], 1);
  EXPECT_NEAR(crops.faceBoxes[0].x, 305.1669f, 1e-3);
  EXPECT_NEAR(crops.faceBoxes[0].width, 77.1122f, 1e-3);
  EXPECT_EQ(buffers.inputs[0].data, input.data());
  EXPECT_EQ(buffers.inputs[0].stride, 512u);

  ASSERT_EQ(AcAttrPostProcess(handle, &control, &pointers, &state, &result), kAcSuccess);
  const AcFace& face = result.faces[0];
  EXPECT_EQ(face.attributes.smile, 75);
  EXPECT_EQ(face.attributes.leftBlink, 46);
  EXPECT_EQ(face.attributes.rightBlink, -1);
  const AcRect& a = face.attributes.eyeA;
  const AcRect& b = face.attributes.eyeB;
  EXPECT_NEAR(a.x, 350.713f, 2e-3);
  EXPECT_NEAR(a.y, 187.540f, 2e-3);
  EXPECT_NEAR(a.width, 15.422f, 2e-3);
  EXPECT_NEAR(b.x, 320.577f, 2e-3);
  EXPECT_NEAR(b.y, 185.981f, 2e-3);
  EXPECT_NEAR(b.height, 15.422f, 2e-3);
  const float host = 1280.0f / 608.0f;
  const int hostA[] = {738, 394, 32, 32}, hostB[] = {674, 391, 32, 32};
  const float boxA[] = {a.x, a.y, a.width, a.height}, boxB[] = {b.x, b.y, b.width, b.height};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int>(boxA[i] * host), hostA[i]) << i;
    EXPECT_EQ(static_cast<int>(boxB[i] * host), hostB[i]) << i;
  }
  EXPECT_EQ(face.attributeFlags[0] + face.attributeFlags[1] + face.attributeFlags[2], 3);
  EXPECT_EQ(result.modelInfo.numModels, 1);
  EXPECT_STREQ(result.modelInfo.modelNames[0], "attr");
  EXPECT_STREQ(result.modelInfo.modelVersions[0], "1.7.3");
  EXPECT_STREQ(result.modelInfo.commitHash, "1ccfab15");
}

TEST_F(AttrEntry, FaceMajorOutputsLieInOneBlockAFace) {
  pointers.layout = kAcAttrLayoutFaceMajor;
  const uint32_t offsets[kAcAttrOutputs] = {0, 128, 320, 512, 768, 1408, 2048};
  std::memcpy(pointers.outputOffsets, offsets, sizeof offsets);
  AcResult result{};
  result.numFaces = 3;
  ASSERT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcSuccess);
  // Block = offset of the eye output + its 4 rows of 64 bytes = 2,304 bytes.
  EXPECT_EQ(buffers.outputs[2][kAcAttrPitch].data, output.data() + 2 * 2304 + 512);
  EXPECT_EQ(buffers.outputs[1][kAcAttrEye].data, output.data() + 2304 + 2048);
  EXPECT_EQ(buffers.outputs[1][kAcAttrEye].height, 4u);
  EXPECT_EQ(buffers.inputs[2].data, input.data() + 2 * 65536);

  pointers.layout = kOutputMajor;
  std::memcpy(pointers.outputOffsets, kOffsets, sizeof kOffsets);
  ASSERT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcSuccess);
  EXPECT_EQ(buffers.outputs[2][kAcAttrYaw].data, output.data() + 98304 + 2 * 640);
}

TEST_F(AttrEntry, RefusesBatchesThatCannotHoldTheFaces) {
  AcResult result{};
  result.numFaces = 11;
  EXPECT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("Too many faces (11)!"), std::string::npos);

  result.numFaces = 10;
  pointers.output.size = 23040;  // The batch size, but the yaw run starts at 98,304.
  EXPECT_EQ(AcAttrPostProcess(handle, &control, &pointers, &state, &result), kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("Incorrect output offsets, or output batches buffer (23040) too "
                                "small!"),
            std::string::npos);
  EXPECT_NE(ct_test::Log().find("AcAttrNode::setUpNetBuffers failed!"), std::string::npos);

  pointers.output.size = kOutputBytes;
  pointers.input.size = kInputBytes - 1;
  EXPECT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcInvalidArgument);
  pointers.input.size = kInputBytes;
  pointers.output.address = 0;
  EXPECT_EQ(AcAttrPreProcess(handle, &control, &result, &state, &pointers, &crops, &buffers),
            kAcInvalidArgument);
}

TEST_F(AttrEntry, AFullModelListIsRefused) {
  AcResult result{};
  result.modelInfo.numModels = 4;
  EXPECT_EQ(AcAttrPostProcess(handle, &control, &pointers, &state, &result), kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("AcResult modelInfo.numModels (4) out of bounds!"),
            std::string::npos);
}

TEST(AttrCreate, NeedsItsThreePointers) {
  AcAttrHandle* handle = nullptr;
  AcAttrNodeState state{};
  uint8_t argument = 0;
  EXPECT_EQ(AcAttrCreate(nullptr, &argument, &state), kAcInvalidArgument);
  EXPECT_EQ(AcAttrCreate(&handle, nullptr, &state), kAcInvalidArgument);
  EXPECT_EQ(AcAttrCreate(&handle, &argument, nullptr), kAcInvalidArgument);
  EXPECT_EQ(AcAttrDestroy(nullptr), kAcInvalidArgument);
}

// One face's outputs as floats (type 6): logits, and eye points.
struct FloatOutputs {
  FloatOutputs() {
    for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
      values[k].assign(kChannels[k], 0.0f);
    }
    values[kAcAttrEye] = {0.3f, 0.4f, 0.7f, 0.4f};
  }
  const BmBuffer* Views() {
    for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
      views[k] = {reinterpret_cast<uint8_t*>(values[k].data()), kChannels[k], 1, 4, kBmFloat32};
    }
    return views;
  }
  /// Logits whose softmax is `p`, the rest of the bins at practically 0.
  void Probabilities(uint32_t k, std::initializer_list<float> p) {
    values[k].assign(kChannels[k], -100.0f);
    uint32_t i = 0;
    for (float q : p) values[k][i++] = std::log(q);
  }
  void ProbabilityAt(uint32_t k, uint32_t bin, float q, uint32_t other, float rest) {
    values[k].assign(kChannels[k], -100.0f);
    values[k][bin] = std::log(q);
    values[k][other] = std::log(rest);
  }

  static constexpr uint32_t kChannels[kAcAttrOutputs] = {2, 3, 3, 4, 10, 10, 4};
  std::vector<float> values[kAcAttrOutputs];
  BmBuffer views[kAcAttrOutputs];
};

class AttrNodePost : public ::testing::Test {
 protected:
  void SetUp() override {
    ct_test::ClearLog();
    ASSERT_EQ(node.init(nullptr, &state), kAcSuccess);
    state.cropValid[0] = 1;
    face = {.x = 100, .y = 100, .width = 50, .height = 50, .valid = 1};
    outputs.Probabilities(kAcAttrSmile, {0.1f, 0.9f});
    outputs.Probabilities(kAcAttrLeftBlink, {0.09f, 0.86f, 0.05f});
    outputs.Probabilities(kAcAttrRightBlink, {0.09f, 0.86f, 0.05f});
  }
  AcStatus Post() { return node.postProcess(outputs.Views(), kAcAttrOutputs, &state, &face, 0); }

  AcAttrNode node;
  AcAttrNodeState state{kAcNodeStateVersion, {}};
  AcFace face{};
  FloatOutputs outputs;
};

// Smile 0.9: (0.2 / 0.3) x 100 + 0.5 -> 67; blinks 0.86: (0.26 / 0.4) x 100 + 0.5 -> 65. The
// enlarged box is (97.5, 97.5, 55, 55), half sizes 5.5: eye A at (97.5 + 55 x 0.7, 97.5 + 55 x
// 0.4) = (136, 119.5), eye B at (114, 119.5).
TEST_F(AttrNodePost, AFrontalFace) {
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.smile, 67);
  EXPECT_EQ(face.attributes.leftBlink, 65);
  EXPECT_EQ(face.attributes.rightBlink, 65);
  EXPECT_NEAR(face.attributes.eyeA.x, 130.5f, 1e-4);
  EXPECT_NEAR(face.attributes.eyeA.y, 114, 1e-4);
  EXPECT_NEAR(face.attributes.eyeA.width, 11, 1e-4);
  EXPECT_NEAR(face.attributes.eyeB.x, 108.5f, 1e-4);
  EXPECT_EQ(face.attributeFlags[2], 1);
}

TEST_F(AttrNodePost, SmileDegreesAtTheThresholdAndAtCertainty) {
  struct Case {
    float p;
    int32_t smile;
  };
  // Just above 0.70: trunc(0.003 + 0.5) = 0, raised to 1; certainty 100; below the threshold -1.
  const Case cases[] = {{0.70001f, 1}, {1.0f, 100}, {0.69f, -1}};
  for (const Case& c : cases) {
    outputs.Probabilities(kAcAttrSmile, {1 - c.p, c.p});
    if (c.p == 1.0f) outputs.values[kAcAttrSmile] = {-100, 100};
    ASSERT_EQ(Post(), kAcSuccess);
    EXPECT_EQ(face.attributes.smile, c.smile) << c.p;
  }
}

TEST_F(AttrNodePost, ARejectedBlinkClearsBothBlinksAndTheEyeBoxes) {
  face.attributes.eyeA = {1, 2, 3, 4};
  outputs.Probabilities(kAcAttrLeftBlink, {0.09f, 0.8f, 0.11f});
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.leftBlink, 0);
  EXPECT_EQ(face.attributes.rightBlink, 0);
  EXPECT_EQ(face.attributes.smile, 67);
  EXPECT_FLOAT_EQ(face.attributes.eyeA.width, 0);
  EXPECT_FLOAT_EQ(face.attributes.eyeB.x, 0);
}

// Pitch bins at -33.75 and -11.25: 0.406667 and 0.593333 give -20.4, rounded -20, at the limit.
TEST_F(AttrNodePost, PitchAtTheLimitClearsEverything) {
  outputs.ProbabilityAt(kAcAttrPitch, 0, 0.406667f, 1, 0.593333f);
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.smile, 0);
  EXPECT_EQ(face.attributes.leftBlink, 0);
  EXPECT_EQ(face.attributes.rightBlink, 0);
  EXPECT_FLOAT_EQ(face.attributes.eyeA.x, 0);
  EXPECT_EQ(face.attributeFlags[0], 1);
}

// Yaw bins at 27 and 45 with 5/6 and 1/6 give 30; at 9 and 27 with 1/9 and 8/9, 25.
TEST_F(AttrNodePost, YawBeyondTheLimitClearsTheSmileAndWithinItOnlyARejectionCounts) {
  outputs.ProbabilityAt(kAcAttrYaw, 6, 5.0f / 6, 7, 1.0f / 6);
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.smile, 0);
  EXPECT_EQ(face.attributes.leftBlink, 0);
  EXPECT_FLOAT_EQ(face.attributes.eyeA.width, 0);

  outputs.ProbabilityAt(kAcAttrYaw, 5, 1.0f / 9, 6, 8.0f / 9);
  outputs.Probabilities(kAcAttrRightBlink, {0.09f, 0.8f, 0.11f});
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.smile, 67);
  EXPECT_EQ(face.attributes.leftBlink, 0);
  EXPECT_EQ(face.attributes.rightBlink, 0);
  EXPECT_FLOAT_EQ(face.attributes.eyeB.width, 0);
}

// (1.3, -0.2) is taken as (1, 0): eye B centred on the top-right corner (152.5, 97.5) and cut to
// the box: (147, 97.5, 5.5, 5.5).
TEST_F(AttrNodePost, AnEyePointOutsideTheBoxIsLimitedToIt) {
  outputs.values[kAcAttrEye] = {1.3f, -0.2f, 0.5f, 0.5f};
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_NEAR(face.attributes.eyeB.x, 147, 1e-4);
  EXPECT_NEAR(face.attributes.eyeB.y, 97.5f, 1e-4);
  EXPECT_NEAR(face.attributes.eyeB.width, 5.5f, 1e-4);
  EXPECT_NEAR(face.attributes.eyeB.height, 5.5f, 1e-4);
}

TEST_F(AttrNodePost, AnInvalidCropLeavesTheFaceAndClearsItsFlags) {
  state.cropValid[0] = 0;
  face.attributes.smile = 42;
  face.attributeFlags[1] = 1;
  ASSERT_EQ(Post(), kAcSuccess);
  EXPECT_EQ(face.attributes.smile, 42);
  EXPECT_EQ(face.attributeFlags[1], 0);
}

TEST_F(AttrNodePost, RefusesOtherOutputCountsTypesAndStates) {
  EXPECT_EQ(node.postProcess(outputs.Views(), 6, &state, &face, 0), kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("Incorrect number (6) of net output buffers"), std::string::npos);
  BmBuffer views[kAcAttrOutputs];
  std::memcpy(views, outputs.Views(), sizeof views);
  views[3].type = kBmFloat16;
  EXPECT_EQ(node.postProcess(views, kAcAttrOutputs, &state, &face, 0), kAcUnsupportedOutputType);
  EXPECT_NE(ct_test::Log().find("Unsupported network output data type"), std::string::npos);
  AcAttrNodeState old{2, {1}};
  EXPECT_EQ(node.postProcess(outputs.Views(), kAcAttrOutputs, &old, &face, 0),
            kAcStateVersionMismatch);
  EXPECT_NE(ct_test::Log().find("Incorrect attr node state version (2 vs 1)"), std::string::npos);
}

}  // namespace
