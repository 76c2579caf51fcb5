// The tuning-parameter, decimation, host-metadata and classifier services from outside.
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/HostMetaDataService/CHostMetaDataService.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/camera_service_commands.h"

namespace {

using q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sCIspMetaDataSharedDMAConfig;

class DecimationTest : public ::testing::Test {
 protected:
  /// The frames among [from, to) in which the stage runs, asked once each with step 1.
  std::vector<uint32_t> Runs(uint16_t stage, uint32_t from, uint32_t to) {
    std::vector<uint32_t> runs;
    for (uint32_t f = from; f < to; ++f) {
      float mean = 0;
      // Slot and row go in as -1 for every frame, so each question looks the stage up afresh in
      // the active row.
      int32_t slot = -1, row = -1;
      if (decimation.IsSlotReadyToRun(stage, 0, f, mean, slot, 1.0f, row)) runs.push_back(f);
    }
    return runs;
  }
  CPipelineDecimationService decimation{"Decimation", nullptr, 7, 26};
};

TEST_F(DecimationTest, AStageWithoutAConfigurationAlwaysRuns) {
  float mean = 0;
  // The slot goes in as 3 to show that it is overwritten: -1 on return marks a stage without a
  // configuration, and the mean of -1 goes with it.
  int32_t slot = 3, row = -1;
  EXPECT_TRUE(decimation.IsSlotReadyToRun(5, 0, 1, mean, slot, 1.0f, row));
  EXPECT_EQ(mean, -1.0f);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(row, 0);
}

TEST_F(DecimationTest, OneRunInFourFramesAndRepeatedQuestions) {
  int32_t slot = -1, row = -1;
  ASSERT_EQ(decimation.AddOrModifyOneConfig(6, 0, 0b0001, 4, slot, row), 0);
  EXPECT_EQ(slot, 0);
  uint32_t mask = 0, period = 0;
  slot = 9;
  ASSERT_EQ(decimation.GetConfigSetting(6, slot, row, mask, period), 0);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(mask, 1u);
  EXPECT_EQ(period, 4u);
  // The mean interval is the period over the number of set mask bits, here 4 / 1.
  EXPECT_EQ(decimation.Record(0, 0).meanInterval, 4.0f);

  // The first gap is 3 because frame 100 takes positions 0 and 1 together; 101 and 102 take 2 and
  // 3, and 103 is back at 0. From then on a cycle lasts four frames.
  EXPECT_EQ(Runs(6, 100, 116), (std::vector<uint32_t>{100, 103, 107, 111, 115}));
  // Asked again, and up to 31 frames back: the decisions as they were, nothing advanced.
  EXPECT_EQ(Runs(6, 100, 116), (std::vector<uint32_t>{100, 103, 107, 111, 115}));
  // The next run is four frames after 115. Had the second sweep moved the schedule on, it would
  // not have begun with a run at 100.
  EXPECT_EQ(Runs(6, 116, 120), (std::vector<uint32_t>{119}));
}

TEST_F(DecimationTest, StageTenIsDecidedAfreshAndALargeStepAlwaysRuns) {
  int32_t slot = -1, row = -1;
  ASSERT_EQ(decimation.AddOrModifyOneConfig(10, 0, 0b0001, 4, slot, row), 0);
  float mean = 0;
  int answers = 0;
  for (int i = 0; i < 8; ++i)
    answers += decimation.IsSlotReadyToRun(10, 0, 50, mean, slot, 1.0f, row);
  // The eight questions act like frames 100 to 107 of the test above, where 100, 103 and 107 run.
  EXPECT_EQ(answers, 3) << "the schedule moved on each time, as over eight frames";
  // The previous add left its slot number here; -1 asks for a free slot for the new stage.
  slot = -1;
  ASSERT_EQ(decimation.AddOrModifyOneConfig(7, 0, 0b0001, 4, slot, row), 0);
  for (uint32_t f = 0; f < 4; ++f) {
    // A step of 4 covers the whole period in one frame, so the set position is met each time. The
    // mean stays at 4, as the step does not enter it.
    EXPECT_TRUE(decimation.IsSlotReadyToRun(7, 0, 10 + f, mean, slot, 4.0f, row));
    EXPECT_EQ(mean, 4.0f);
  }
}

TEST_F(DecimationTest, StepsBelowOneFrameSpreadTheRunsOverMoreFrames) {
  int32_t slot = -1, row = -1;
  ASSERT_EQ(decimation.AddOrModifyOneConfig(11, 0, 0b01, 2, slot, row), 0);
  // Half a cycle position a frame: the last position is still ahead after the wrap; after the
  // first cycle every fourth frame runs (as 100, 103, 107 with whole steps), and no decision
  // runs away.
  std::vector<uint32_t> runs;
  for (uint32_t f = 10; f < 20; ++f) {
    float mean = 0;
    if (decimation.IsSlotReadyToRun(11, 0, f, mean, slot, 0.5f, row)) runs.push_back(f);
  }
  // Two positions at half a position a frame make a cycle of four frames, hence 13 and then 17.
  EXPECT_EQ(runs, (std::vector<uint32_t>{10, 13, 17}));
}

TEST_F(DecimationTest, RestartAndAFullRow) {
  int32_t slot = -1, row = 2;
  for (uint16_t stage = 0; stage < 26; ++stage) {
    slot = -1;
    ASSERT_EQ(decimation.AddOrModifyOneConfig(stage + 100, 0, 1, 2, slot, row), 0);
  }
  slot = -1;
  // The 26 stages have filled the row, so the add fails, and the lookup below finds no trace of
  // stage 200.
  EXPECT_EQ(decimation.AddOrModifyOneConfig(200, 0, 1, 2, slot, row), -1);
  uint32_t mask = 0, period = 0;
  EXPECT_EQ(decimation.GetConfigSetting(200, slot, row, mask, period), -1);
  // The controller restarts the row: the schedule begins again at the asking frame.
  // A fresh record answers frame 0 from its empty history; its first cycle counts positions 0
  // and 1 at once.
  decimation.activeRow = 2;
  // Runs passes no row, so the stage is found only through activeRow; in row 0 it would have no
  // configuration and run in every frame. Frame 1 takes positions 0 and 1, frame 2 is back at 0,
  // and frame 3 takes position 1, which is not set.
  EXPECT_EQ(Runs(125, 0, 4), (std::vector<uint32_t>{1, 2}));
  decimation.Record(2, 25).restart = 1;
  // Now the first frame asked starts the cycle: 1000 takes positions 0 and 1, 1001 takes 0, 1002
  // takes 1 and 1003 takes 0 again.
  EXPECT_EQ(Runs(125, 1000, 1004), (std::vector<uint32_t>{1000, 1001, 1003}));
}

TEST(HostMetaDataService, ReservesSixteenEntriesOfASectionInsideThePlane) {
  CHostMetaDataService service("HostMetaData", nullptr);
  constexpr size_t kOffset = 512;
  // The plane ends exactly where the section ends, so that one byte less is already too short for
  // it.
  std::vector<std::byte> plane(kOffset + sizeof(sCIspMetaDataSharedDMAConfig));
  auto* meta = reinterpret_cast<sCIspMetaDataShared*>(plane.data());
  // The vector starts zeroed, and a section offset of 0 means that there is none.
  EXPECT_EQ(service.DMAConfigOneSectionGet(0, meta, plane.size()), nullptr) << "no section";
  meta->sectionOffset[q6isp::wire::kSectionDMAConfig] = kOffset;
  auto* section = reinterpret_cast<sCIspMetaDataSharedDMAConfig*>(plane.data() + kOffset);
  for (uint32_t i = 0; i < 16; ++i) {
    // The count lives in the plane itself: each call hands out the entry at the count and raises
    // it by one.
    EXPECT_EQ(service.DMAConfigOneSectionGet(1, meta, plane.size()), &section->entry[i]);
  }
  EXPECT_EQ(service.DMAConfigOneSectionGet(1, meta, plane.size()), nullptr) << "the 17th";
  EXPECT_EQ(section->count, 16u);

  // A section that would end past the plane is not trusted.
  section->count = 0;
  // The count was set back to 0 first, so the refusal comes from the size and not from a full
  // section.
  EXPECT_EQ(service.DMAConfigOneSectionGet(0, meta, plane.size() - 1), nullptr);
  // Adding the section's size to this offset in 32 bits would wrap to a small sum that passes the
  // bound, so the check has to be made without wrapping.
  meta->sectionOffset[q6isp::wire::kSectionDMAConfig] = 0xFFFFFFF0u;
  EXPECT_EQ(service.DMAConfigOneSectionGet(0, meta, plane.size()), nullptr);
  EXPECT_EQ(section->count, 0u);
}

q6isp::wire::sCIspCmdSceneClassifierSet Classifier(float all, float c1, float c4, float c9) {
  q6isp::wire::sCIspCmdSceneClassifierSet command{};
  for (auto& c : command.confidence) c = all;
  command.confidence[1] = c1;
  command.confidence[4] = c4;
  command.confidence[9] = c9;
  return command;
}

TEST(ClassifierService, ExtremesAreClampedToTheUnitRangeAndReadByExposureAndWhiteBalance) {
  CClassifierService service("Classifier", nullptr);
  float lo = 5, hi = 5, c = 5, d = 5;
  bool fresh = true;
  EXPECT_EQ(service.GetSceneClassConfidenceforAWB(0, lo, hi, c, d, fresh), 1);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(lo, 5.0f) << "nothing written without a command";

  // The values differ so that each result shows its source: c is class 1. The minimum starts from
  // 1 and the maximum from 0, so lo is 1.0 although the smallest value is 1.5, while hi may exceed
  // 1.
  service.CClassifiersSet(2, Classifier(1.5f, 2.0f, 3.0f, 4.0f));
  ASSERT_EQ(service.GetSceneClassConfidenceforAE(2, lo, hi, c, fresh), 1);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 4.0f);
  EXPECT_EQ(c, 2.0f);
  ASSERT_EQ(service.GetSceneClassConfidenceforAE(2, lo, hi, c, fresh), 1);
  EXPECT_FALSE(fresh) << "the extremes are written again without a new command";
  EXPECT_EQ(hi, 4.0f);

  service.CClassifiersSet(3, Classifier(-0.5f, -1.0f, -2.0f, -0.25f));
  ASSERT_EQ(service.GetSceneClassConfidenceforAWB(3, lo, hi, c, d, fresh), 1);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(lo, -2.0f);
  // All values are negative, so the maximum stays at its start of 0. For white balance c is class
  // 9 and d is class 4.
  EXPECT_EQ(hi, 0.0f);
  EXPECT_EQ(c, -0.25f);
  EXPECT_EQ(d, -2.0f);
  // The marker 9 survives the next call: without a new command the white balance reader returns 1
  // but writes no confidences.
  lo = 9;
  ASSERT_EQ(service.GetSceneClassConfidenceforAWB(3, lo, hi, c, d, fresh), 1);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(lo, 9.0f);
}

class IdTuning : public CSensorTuningParam {
 public:
  IdTuning(uint32_t id) : CSensorTuningParam("Tuning", nullptr), id_(id) {}
  uint32_t IDGet() override { return id_; }

 private:
  uint32_t id_;
};

TEST(TuningParamService, LooksUpChannelsInOrderThenTheDefault) {
  CTuningParamService service("tuning", nullptr);
  EXPECT_EQ(CTuningParamService::instance, &service);
  IdTuning a(0x229), b(0x229), other(0x414), fallback(0);
  EXPECT_EQ(service.TuningParamsByID(0x229), nullptr);
  // Channel 4 is registered before channel 2, yet the lookup returns channel 2's entry: the
  // channel number decides, not the order of registration.
  service.TuningParamRegister(4, &b);
  service.TuningParamRegister(2, &a);
  service.TuningParamRegister(0, &other);
  EXPECT_EQ(service.TuningParamsByID(0x229), &a);
  service.TuningParamUnregister(2);
  EXPECT_EQ(service.TuningParamsByID(0x229), &b);
  service.DefaultTuningParamRegister(&fallback);
  // The default answers for an ID that no channel has, whatever its own ID, here 0; a channel that
  // matches still comes first.
  EXPECT_EQ(service.TuningParamsByID(0x303), &fallback);
  EXPECT_EQ(service.TuningParamsByID(0x414), &other);
}

}  // namespace
