// The detection handle as the algorithm container drives it: created, described, started on the
// low thresholds, then given packed network outputs (one block, per-output offsets, as the filter
// lays them out) and the source image's size. The scenario's face comes back in the source's
// pixels with the models stamped; malformed blocks and states are refused with their texts.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"

namespace {

/// Bytes of an output of `d` as the neural engine writes it: rows of 64-byte multiples.
uint32_t OutputBytes(const AcTensorDesc& d) {
  // Channels lie one below another, each row padded: a one-channel 56 x 76 output has 128-byte
  // rows and takes 56 x 128 = 7,168 bytes.
  return d.channels * d.height * ((d.width + 63) / 64 * 64);
}

// Each test starts with its own handle and states, the low thresholds, a face block without
// candidates and no saliency block attached.
class DetHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AcDetCreate(&handle_, &argument_, &states_), kAcSuccess);
    // The descriptions must be fetched before the blocks are built, since the offsets and sizes
    // below come from them.
    ASSERT_EQ(AcDetGetParams(handle_, &states_, params_.get()), kAcSuccess);
    ASSERT_EQ(AcDetStart(handle_, &states_), kAcSuccess);
    ASSERT_EQ(AcDetUseLowThresholds(handle_, true), kAcSuccess);
    // The face block: the 42 outputs one after another, every byte −128.
    uint32_t at = 0;
    for (uint32_t i = 0; i < kAcDetNumOutputs; ++i) {
      // Outputs are packed without gaps, so the block's length is exactly the sum of their sizes.
      // One byte less is refused, as MalformedBlocksAreRefused checks.
      faceOffsets_[i] = at;
      at += OutputBytes(params_->outputs[0][i]);
    }
    // 0x80 is −128 as a signed byte, so no objectness passes until a test raises a cell.
    face_.assign(at, 0x80);
    saliency_.assign(OutputBytes(params_->outputs[2][0]), 0);
    outputs_ = AcDetNetOutputs{};
    outputs_.base[kAcDetBlockFace] = face_.data();
    outputs_.length[kAcDetBlockFace] = static_cast<uint32_t>(face_.size());
    // The table is passed by pointer, so it lives in the fixture and outlasts every Run.
    outputs_.offsets[kAcDetBlockFace] = faceOffsets_;
    outputs_.count[kAcDetBlockFace] = kAcDetNumOutputs;
  }
  // GoogleTest calls this even after a fatal failure in SetUp. If creation left the handle null,
  // this adds a second failure.
  void TearDown() override { EXPECT_EQ(AcDetDestroy(handle_), kAcSuccess); }

  /// Output `i`'s element (channel, y, x).
  void Set(uint32_t i, uint32_t channel, uint32_t y, uint32_t x, int8_t value) {
    const AcTensorDesc& d = params_->outputs[0][i];
    const uint32_t stride = (d.width + 63) / 64 * 64;
    // For the 28 x 38 roll output of scale 1 the stride is 64, so channel 22 at (y 12, x 20) is
    // byte (22 x 28 + 12) x 64 + 20 = 40,212 past the output's offset.
    face_[faceOffsets_[i] + (channel * d.height + y) * stride + x] = static_cast<uint8_t>(value);
  }

  /// The tracking scenario's one face: scale 1, anchor 5, cell (20, 12).
  void ScenarioFace() {
    // The search descends from the coarsest level, so each ancestor of the cell must pass too:
    // (20, 12), (10, 6), (5, 3), (2, 1) and (1, 0). Scale 1's maps start at objectness index 7.
    for (uint32_t l = 0; l < 5; ++l)
      Set(AcDetOutputIndex::Objectness(7 + l), 5, 12 >> l, 20 >> l, 0);
    // Seven class channels per anchor put anchor 5 at channel 35: the background first at 0, then
    // class 1 at 90.
    Set(AcDetOutputIndex::Class(1, 0), 5 * 7 + 0, 12, 20, 0);
    Set(AcDetOutputIndex::Class(1, 0), 5 * 7 + 1, 12, 20, 90);
    const int8_t box[4] = {20, -15, 34, 10};
    // Four channels per anchor: 20 and −15 shift the centre, 34 and 10 enlarge the width and
    // height exponentially.
    for (uint32_t j = 0; j < 4; ++j) Set(AcDetOutputIndex::Box(1), 4 * 5 + j, 12, 20, box[j]);
    // Only square anchors have angle bins. Anchor 5 is the scale's second, so its group starts
    // after 12 roll bins and 5 yaw bins. Roll bin 10 is −120, reported as 240; yaw bin 4 is 90.
    Set(AcDetOutputIndex::Roll(1), 12 + 10, 12, 20, 50);
    Set(AcDetOutputIndex::Yaw(1), 5 + 4, 12, 20, 50);
  }

  // The same states go in each time, so the frame counter runs on between calls, and each call
  // writes into the same result.
  AcStatus Run(uint32_t width, uint32_t height) {
    const AcDetControl control{.width = width, .height = height, .orientation = 0};
    return AcDetPostProcess(handle_, &control, &outputs_, &states_, result_.get());
  }

  const uint8_t argument_ = 0;
  AcDetHandle* handle_ = nullptr;
  AcDetNodeStates states_{};
  std::unique_ptr<AcDetParams> params_ = std::make_unique<AcDetParams>();
  std::unique_ptr<AcResult> result_ = std::make_unique<AcResult>();
  std::vector<uint8_t> face_;
  std::vector<uint8_t> saliency_;
  uint32_t faceOffsets_[kAcDetNumOutputs] = {};
  uint32_t saliencyOffset_ = 0;
  AcDetNetOutputs outputs_{};
};

TEST_F(DetHandleTest, ScenarioFaceInTheSourcePixels) {
  ScenarioFace();
  ASSERT_EQ(Run(1280, 800), kAcSuccess);
  // f = min(608 / 1280, 448 / 800) = 0.475.
  const double f = 0.475;
  ASSERT_EQ(result_->numFaces, 1u);
  const AcFace& face = result_->faces[0];
  // The numerators are in network input pixels. Dividing by the fitting factor gives source
  // pixels, here about 649.8.
  EXPECT_NEAR(face.x, 308.6716 / f, 3e-3);
  EXPECT_NEAR(face.y, 166.2824 / f, 3e-3);
  EXPECT_NEAR(face.width, 70.1016 / f, 3e-3);
  EXPECT_NEAR(face.height, 70.1016 / f, 3e-3);
  // The class probability of about 0.9509 is rescaled above the low threshold: (0.9509 − 0.4) /
  // 0.6 x 1000 + 0.5, truncated. The image size plays no part.
  EXPECT_EQ(face.confidence, 918);
  EXPECT_EQ(face.roll, 240);
  EXPECT_EQ(face.yaw, 90);
  EXPECT_EQ(result_->frameNumber, kAcDetFirstFrame);
  EXPECT_EQ(result_->modelInfo.numModels, 1);
  EXPECT_STREQ(result_->modelInfo.commitHash, "1ccfab15");
  EXPECT_STREQ(result_->modelInfo.modelNames[0], "det");
  EXPECT_STREQ(result_->modelInfo.modelVersions[0], "8.7.2");
  EXPECT_EQ(result_->saliencyMapValid, 0);  // no saliency block
}

TEST_F(DetHandleTest, DoubleSourceDoublesEveryBox) {
  ScenarioFace();
  // This is the network's input size, so the factor is 1. The second run's factor is 0.5.
  ASSERT_EQ(Run(608, 448), kAcSuccess);
  // A copy, because the next Run overwrites the result that `at2` refers to.
  const AcFace at1 = result_->faces[0];
  ASSERT_EQ(Run(1216, 896), kAcSuccess);
  const AcFace& at2 = result_->faces[0];
  EXPECT_FLOAT_EQ(at2.x, 2 * at1.x);
  EXPECT_FLOAT_EQ(at2.y, 2 * at1.y);
  EXPECT_FLOAT_EQ(at2.width, 2 * at1.width);
  EXPECT_FLOAT_EQ(at2.height, 2 * at1.height);
  EXPECT_EQ(result_->frameNumber, kAcDetFirstFrame + 1);
}

TEST_F(DetHandleTest, SaliencyBlockRunsTheSaliencyNode) {
  outputs_.base[kAcDetBlockSaliency] = saliency_.data();
  outputs_.length[kAcDetBlockSaliency] = static_cast<uint32_t>(saliency_.size());
  outputs_.offsets[kAcDetBlockSaliency] = &saliencyOffset_;
  outputs_.count[kAcDetBlockSaliency] = 1;
  // Without this flag the node makes only the map, and the object count below would be zero for
  // any input.
  ASSERT_EQ(AcDetSetRunSaliencyObjectDetection(handle_, true), kAcSuccess);
  ASSERT_EQ(Run(1280, 800), kAcSuccess);
  EXPECT_EQ(result_->saliencyMapValid, 1);
  // Rows of the result's map are 80 bytes apart although the network's map is 76 wide.
  EXPECT_EQ(result_->saliencyMapStride, 80);
  EXPECT_EQ(result_->numSaliencyObjects, 0u);  // an all-zero map has no object
  EXPECT_EQ(result_->modelInfo.numModels, 1);
}

TEST_F(DetHandleTest, SlotTwoDescribesTheSaliencyNetwork) {
  EXPECT_EQ(params_->outputs[2][0].height, 56u);
  EXPECT_EQ(params_->outputs[2][0].width, 76u);
  EXPECT_STREQ(params_->outputNames[2][0], "G_96/Conv_4/Conv2D/q");
  EXPECT_EQ(params_->inputs[2].width, 608u);
  EXPECT_EQ(params_->inputs[0].height, 448u);
}

TEST_F(DetHandleTest, MalformedBlocksAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(AcDetNetOutputs&);
    const char* log;
  };
  const Case cases[] = {
      {"41 outputs", [](AcDetNetOutputs& o) { o.count[0] = 41; }, ""},
      {"no table, a length", [](AcDetNetOutputs& o) { o.offsets[0] = nullptr; }, ""},
      {"two saliency outputs",
       [](AcDetNetOutputs& o) {
         // Borrows the face block's pointers so that they are not null and the count of 2 is what
         // gets refused.
         o.base[2] = o.base[0];
         o.offsets[2] = o.offsets[0];
         o.count[2] = 2;
       },
       ""},
      {"a short block", [](AcDetNetOutputs& o) { o.length[0] -= 1; },
       "Incorrect netOutput length ("},
  };
  for (const Case& c : cases) {
    // Restored after each case, so every refusal comes from one spoiled field alone.
    const AcDetNetOutputs good = outputs_;
    c.spoil(outputs_);
    ct_test::ClearLog();
    EXPECT_EQ(Run(1280, 800), kAcInvalidArgument) << c.what;
    EXPECT_NE(ct_test::Log().find(c.log), std::string::npos) << c.what << ": " << ct_test::Log();
    outputs_ = good;
  }
  ct_test::ClearLog();
  EXPECT_EQ(Run(0, 800), kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("Invalid original image size (0 x 800)!"), std::string::npos);

  // A multi-output call with a wrong count.
  BmBuffer views[kAcDetNumOutputs] = {};
  // The views describe no data: the call has to be refused on its count of 40 before reading them.
  BmBuffer* const buffers[kAcDetBlocks] = {views, nullptr, nullptr};
  const uint32_t counts[kAcDetBlocks] = {40, 0, 0};
  const AcImageSize source{1280, 800};
  ct_test::ClearLog();
  EXPECT_EQ(
      AcDetPostProcessMultiNetOutputs(handle_, &source, buffers, counts, &states_, result_.get()),
      kAcInvalidArgument);
  EXPECT_NE(ct_test::Log().find("Number of net output must be either 0 or 42!"), std::string::npos);
}

TEST_F(DetHandleTest, StatesAreChecked) {
  states_.det.version = 2;
  ct_test::ClearLog();
  EXPECT_EQ(Run(1280, 800), kAcStateVersionMismatch);
  EXPECT_NE(ct_test::Log().find("Incorrect det node state version (2 vs 1)"), std::string::npos);
  // Put back before the saliency version is spoiled, so that the next refusal can come only from
  // that one.
  states_.det.version = 1;
  states_.saliency.version = 3;
  ct_test::ClearLog();
  EXPECT_EQ(Run(1280, 800), kAcStateVersionMismatch);
  EXPECT_NE(ct_test::Log().find("Incorrect saliency node state version (3 vs 1)"),
            std::string::npos);
  states_.saliency.version = 1;
  states_.det.phase = kAcDetPhaseCreated;
  EXPECT_EQ(Run(1280, 800), kAcInvalidArgument);
  states_.det.phase = kAcDetPhaseReady;
  // Valid states work again at once: the refusals above leave the handle usable.
  EXPECT_EQ(Run(1280, 800), kAcSuccess);
}

TEST(DetHandle, CreationAndMissingHandles) {
  AcDetHandle* handle = nullptr;
  AcDetNodeStates states{};
  EXPECT_EQ(AcDetCreate(&handle, nullptr, &states), kAcInvalidArgument);
  // A refused creation leaves the caller's pointer as it was.
  EXPECT_EQ(handle, nullptr);
  const int argument = 0;
  EXPECT_EQ(AcDetCreate(nullptr, &argument, &states), kAcInvalidArgument);
  ASSERT_EQ(AcDetCreate(&handle, &argument, &states), kAcSuccess);
  // Creation itself brings both nodes' states to ready, without a start call.
  EXPECT_EQ(states.det.phase, kAcDetPhaseReady);
  EXPECT_EQ(states.det.frameCounter, kAcDetFirstFrame);
  EXPECT_EQ(states.saliency.phase, kAcDetPhaseReady);
  EXPECT_EQ(AcDetStop(handle, &states), kAcSuccess);
  EXPECT_EQ(AcDetDestroy(handle), kAcSuccess);
  EXPECT_EQ(AcDetDestroy(nullptr), kAcInvalidArgument);
  EXPECT_EQ(AcDetStart(nullptr, &states), kAcInvalidArgument);
  EXPECT_EQ(AcDetStop(nullptr, &states), kAcInvalidArgument);
  EXPECT_EQ(AcDetUseLowThresholds(nullptr, true), kAcInvalidArgument);
  EXPECT_EQ(AcDetSetRunSaliencyObjectDetection(nullptr, true), kAcInvalidArgument);
}

}  // namespace
