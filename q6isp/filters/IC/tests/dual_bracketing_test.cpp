// Which steps of a bracketing request a synchronised slave takes, and the frame lengths the
// master gives them, against hand-worked values.
#include "q6isp/filters/IC/Q8/dual_bracketing.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using q6isp::sAEMetaDataExt;
using q6isp::ic::BracketFrameLengthsAdjust;
using q6isp::ic::CSyncTiming;
using q6isp::ic::RearSlaveSteps;

/// 10 µs a line; rounding up gives an even number of lines.
class Timing final : public CSyncTiming {
 public:
  explicit Timing(float minFrameTimeUs = 0) : minFrame_(minFrameTimeUs) {}
  uint32_t ClockGet() const override { return 100'000'000; }
  uint32_t LineLengthGet() const override { return 1000; }
  float LineTimeGet() const override { return 10.0F; }
  float MinFrameTimeGet() const override { return minFrame_; }
  uint32_t FrameSizeQuery(uint32_t lines, bool up) const override {
    return up ? (lines + 1) & ~1u : lines;
  }

 private:
  float minFrame_;
};

std::unique_ptr<sAEMetaDataExt> Request(uint8_t type, uint8_t steps) {
  std::unique_ptr<sAEMetaDataExt> request(new sAEMetaDataExt{});
  request->bracketingMode = type;
  request->frameCount = steps;
  return request;
}

TEST(DualBracketing, TypeChoosesTheCopyTheSlaveTakes) {
  struct Case {
    uint8_t type;
    bool secondCopy;
    bool stepwise;
  };
  for (const Case c :
       {Case{4, false, false}, Case{5, true, true}, Case{9, true, true}, Case{10, false, false},
        Case{16, true, true}, Case{18, false, false}, Case{0x65, false, false}}) {
    const auto request = Request(c.type, 3);
    const q6isp::ic::sBracketSteps steps = RearSlaveSteps(*request, 0);
    EXPECT_EQ(steps.steps, c.secondCopy ? request->records.sets.b : request->records.sets.a)
        << int{c.type};
    EXPECT_EQ(steps.count, 3u);
    EXPECT_EQ(q6isp::ic::RearStepwiseType(c.type), c.stepwise) << int{c.type};
  }
  EXPECT_TRUE(q6isp::ic::RearStepwiseType(0x11));
}

TEST(DualBracketing, StepCountStopsAtTwelve) {
  for (const uint8_t count : {uint8_t{12}, uint8_t{13}, uint8_t{255}}) {
    EXPECT_EQ(q6isp::ic::BracketStepCount(*Request(4, count)), 12u) << int{count};
  }
}

TEST(DualBracketing, PerCameraRequestGivesTheOtherCamerasEntry) {
  auto request = Request(0x11, 2);
  auto& channels = request->records.channels;
  channels.channelCount = 2;
  channels.block[0].channel = 0;
  channels.block[1].channel = 1;
  EXPECT_EQ(RearSlaveSteps(*request, 0).steps, channels.block[1].records);
  EXPECT_EQ(RearSlaveSteps(*request, 1).steps, channels.block[0].records);
  EXPECT_EQ(q6isp::ic::CameraEntrySteps(*request, 1, true).steps, channels.block[1].records);

  // Only the master's entry, no entry at all, or a count past the three entries the request holds
  // whose readable entries are all the master's: the slave has no steps.
  channels.block[1].channel = 0;
  EXPECT_EQ(RearSlaveSteps(*request, 0).count, 0u);
  channels.channelCount = 0;
  channels.block[1].channel = 1;
  EXPECT_EQ(RearSlaveSteps(*request, 0).count, 0u);
  channels.channelCount = 7;
  channels.block[1].channel = 0;
  channels.block[2].channel = 0;
  EXPECT_EQ(RearSlaveSteps(*request, 0).steps, nullptr);
}

TEST(DualBracketing, FrameLengthsRiseToWhatBothSensorsRun) {
  // Master: 500 lines at least (5,000 µs). Slave: 697 + 3 lines (7,000 µs).
  const Timing cam;
  const Timing slave;
  auto request = Request(4, 3);
  auto& sets = request->records.sets;
  sets.a[0].vFrameSize = 400;  // 4,000 µs: raised to the slave's 7,000 µs.
  sets.a[1].vFrameSize = 901;  // 9,010 µs: kept, and rounded up by the sensor.
  sets.a[2].vFrameSize = 300;
  sets.a[3].vFrameSize = 123;  // Past the step count.
  BracketFrameLengthsAdjust(cam, 500, slave, 697, *request);
  EXPECT_EQ(sets.a[0].vFrameSize, 700u);
  EXPECT_EQ(sets.b[0].vFrameSize, 700u);
  EXPECT_EQ(sets.a[1].vFrameSize, 902u);
  EXPECT_EQ(sets.b[1].vFrameSize, 902u);
  EXPECT_EQ(sets.a[3].vFrameSize, 123u);

  // The slave's minimum frame time and the master's minimum size each win when larger.
  sets.a[0].vFrameSize = 400;
  BracketFrameLengthsAdjust(cam, 500, Timing(8'000), 0, *request);
  EXPECT_EQ(sets.a[0].vFrameSize, 800u);
  sets.a[0].vFrameSize = 400;
  BracketFrameLengthsAdjust(cam, 951, slave, 0, *request);
  EXPECT_EQ(sets.a[0].vFrameSize, 952u);
}

}  // namespace
