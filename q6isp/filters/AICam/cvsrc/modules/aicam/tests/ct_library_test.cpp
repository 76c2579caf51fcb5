// The container over the real detection, tracking and attribute nodes, as the filter drives a
// channel: set-up, a saliency frame through the detection handle, the tracker's state regions
// saved and restored through a debug block's section, and release.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"
#include "q6isp/wire/aicam_tracker_state.h"

namespace {

using q6isp::wire::sCIspDervoDebugTrkExtState;

/// A channel's container started as the filter starts it, with its buffers in test memory.
class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    ct_test::ClearLog();
    container = std::make_unique<AcAlgorithmContainer>(false);
    ASSERT_EQ(container->StartDet(), kAcSuccess);
    ASSERT_EQ(container->StartTrk(), kAcSuccess);
    ASSERT_EQ(container->StartAttr(), kAcSuccess);
    const AcTrkParams& params = container->TrkParams();
    AcTrkNetBufferPointers& pointers = container->TrkBufferPointers();
    const auto give = [](std::vector<uint8_t>& memory, AcBufferRegion& region) {
      memory.assign(region.size, 0);
      region.address = reinterpret_cast<uintptr_t>(memory.data());
    };
    give(search, pointers.searchCrops);
    give(exemplar, pointers.exemplarCrops);
    give(kernels, pointers.kernels);
    give(scoreMaps, pointers.scoreMaps);
    EXPECT_EQ(uint32_t{pointers.kernels.size}, params.kernelSize);

    detection.count = kAcDetNumOutputs;
    saliency.count = 1;
    saliency.totalSize = 7168;
    saliency.entries[0] = {{}, 7168, 0};
    container->DetSetOffset(detection, saliency);
  }
  void TearDown() override {
    EXPECT_EQ(container->StopTrk(), kAcSuccess);
    EXPECT_EQ(container->StopDet(), kAcSuccess);
    EXPECT_EQ(container->StopAttr(), kAcSuccess);
    container.reset();
    EXPECT_EQ(ct_test::Log().find("failed"), std::string::npos) << ct_test::Log();
  }

  std::unique_ptr<AcAlgorithmContainer> container;
  std::vector<uint8_t> search, exemplar, kernels, scoreMaps;
  sCIspSymbolBuffer detection{}, saliency{};
};

TEST_F(Channel, StartsWithTheNodesParameters) {
  const AcDetParams& params = container->DetParams();
  EXPECT_EQ(params.inputs[kAcDetParamsFace].width, 608u);
  EXPECT_EQ(params.inputs[kAcDetParamsSaliency].height, 448u);
  EXPECT_EQ(params.outputs[kAcDetParamsSaliency][0].width, 76u);
  EXPECT_STREQ(params.outputNames[kAcDetParamsSaliency][0], "G_96/Conv_4/Conv2D/q");
  EXPECT_EQ(uint32_t{container->AttrBufferPointers().input.size}, 655360u);
}

// The saliency network's output alone (detection did not run): the salient block of rows 10-18,
// columns 30-41 on the 608 x 380 detection frame, as the saliency node's tests derive it.
TEST_F(Channel, ASaliencyFrameThroughTheDetectionHandle) {
  std::vector<uint8_t> output(7168, 0x80);  // 56 rows of 128 bytes: raw -128.
  for (uint32_t row = 10; row <= 18; ++row) std::memset(&output[row * 128 + 30], 127, 12);
  saliency.base = reinterpret_cast<uintptr_t>(output.data());
  AcSalScheduleInfo schedule{};
  ASSERT_EQ(container->GetSalScheduleInfo(&schedule), kAcSuccess);
  EXPECT_EQ(schedule.runSaliency, 1);

  auto result = std::make_unique<AcResult>();
  ASSERT_EQ(container->DetPostProcess({608, 380, 0}, result.get(), detection, saliency, true),
            kAcSuccess);
  EXPECT_EQ(result->numFaces, 0u);
  ASSERT_EQ(result->numSaliencyObjects, 1u);
  EXPECT_FLOAT_EQ(result->saliencyObject.x, 240);
  EXPECT_FLOAT_EQ(result->saliencyObject.y, 80);
  EXPECT_FLOAT_EQ(result->saliencyObject.width, 96);
  EXPECT_FLOAT_EQ(result->saliencyObject.height, 72);
  EXPECT_EQ(result->saliencyObject.confidence, 494);
  EXPECT_EQ(result->saliencyMapWidth, 76);
  EXPECT_EQ(result->saliencyMapHeight, 48);
  EXPECT_EQ(result->saliencyMap[14][35], 240);
  EXPECT_EQ(result->modelInfo.numModels, 1);
  EXPECT_STREQ(result->modelInfo.modelNames[0], "det");
  EXPECT_STREQ(result->modelInfo.commitHash, "1ccfab15");

  // A tracked frame: no objects, and the tracker stamps its model.
  AcTrkDetScheduleInfo detect{};
  ASSERT_EQ(container->TrkGetDetScheduleInfo(&detect), kAcSuccess);
  EXPECT_EQ(detect.runDetection, 1);
  const AcTrkControl control{608, 380, {0, 3, {1280, 640, 320}, {800, 400, 200}, {}}, 0, 0, 0, 0};
  AcTrkNetInputCropControls crops{};
  ASSERT_EQ(container->TrkPreProcess(control, result.get(), &crops), kAcSuccess);
  EXPECT_EQ(crops.numSearchSlots + crops.numExemplarSlots, 0u);
  ASSERT_EQ(container->TrkPostProcess(control, result.get()), kAcSuccess);
  EXPECT_EQ(result->modelInfo.numModels, 2);
  EXPECT_STREQ(result->modelInfo.modelNames[1], "trk");
}

// The tracker's own regions: its state first (26,800 bytes), then the exemplar and kernel
// regions unless they follow it in memory.
TEST_F(Channel, TheTrackersStateSurvivesASaveAndARestore) {
  auto section = std::make_unique<sCIspDervoDebugTrkExtState>();
  std::memset(exemplar.data(), 0x5A, exemplar.size());
  ASSERT_EQ(container->TrkSaveExtState(section.get()), kAcSuccess);
  const uint32_t count = section->count;
  ASSERT_GE(count, 1u);
  ASSERT_LE(count, 3u);
  EXPECT_EQ(uint32_t{section->regions[0].offset}, 0u);
  EXPECT_EQ(uint32_t{section->regions[0].size}, sizeof(AcTrkNodeState));
  uint32_t offset = 0;
  for (uint32_t k = 0; k < count; ++k) {
    EXPECT_EQ(uint32_t{section->regions[k].offset}, offset) << k;
    offset += section->regions[k].size;
  }
  EXPECT_EQ(offset, sizeof(AcTrkNodeState) + exemplar.size() + kernels.size());

  std::memset(exemplar.data(), 0, exemplar.size());
  ASSERT_EQ(container->TrkRestoreExtState(section.get()), kAcSuccess);
  EXPECT_EQ(exemplar, std::vector<uint8_t>(exemplar.size(), 0x5A));
  AcTrkDetScheduleInfo detect{};
  EXPECT_EQ(container->TrkGetDetScheduleInfo(&detect), kAcSuccess);  // The state still checks.
}

}  // namespace
