// The sensor's record in effect, frame by frame, as scenarios 1 and 6 line records up.
#include "rig/devices/camera/scene/sensor_model.h"

#include <vector>

#include <gtest/gtest.h>

namespace rig::camera::scene {
namespace {

// One line is 1120 / 42 MHz = 26.67 us, and 1250 such lines make a frame of 1/30 s.
constexpr SensorTiming kSensorS{42'000'000, 1120, 1250};
// 420,000 clocks at 42 MHz are 10 ms, and a gain of 256 is unity, so this exposure's Eit() equals
// its integration.
constexpr Exposure kStart{420'000, 256, 256, 1250};

// The one id fills both the request counter and the result id, so a test can tell which record
// landed from either field. The last two exposure fields keep kStart's values, so that only the
// integration and the analogue gain vary.
PostedRecord Record(uint32_t integration, uint16_t gain, uint32_t status, uint32_t id) {
  return {{integration, gain, 256, 1250}, status, id, id};
}

TEST(SensorModel, TimingOfSensorS) {
  EXPECT_NEAR(kSensorS.LineSeconds(), 26.6667e-6, 1e-9);
  EXPECT_NEAR(kSensorS.FrameSeconds(), 1 / 30.0, 1e-12);
  // 757,421.875, whose whole part the other tests of the scene use as their exposure. Dividing by
  // 256 is exact in binary, so the comparison can be strict.
  EXPECT_DOUBLE_EQ(Exposure({700'000, 277, 256, 1250}).Eit(), 700'000 * 277 / 256.0);
}

TEST(SensorModel, IntegrationChangesTakeThreeFramesGainsTwo) {
  SensorModel sensor(kSensorS, kStart);
  // Each Next() moves the sensor on by one frame and returns that frame's report, so the number of
  // calls, not a clock, decides which frame a later check sees.
  FrameReport f0 = sensor.Next();
  EXPECT_EQ(f0.frame, 0u);
  EXPECT_EQ(f0.inEffect.exposure, kStart);
  EXPECT_NEAR(f0.exposureUs, 10'000, 1e-6);
  // Status 94 has bit 1: from frame 0's statistics it takes effect at frame 3.
  sensor.Post(0, Record(700'000, 277, 94, 1));
  EXPECT_EQ(sensor.Next().inEffect.exposure, kStart);  // 1
  const FrameReport f2 = sensor.Next();
  EXPECT_EQ(f2.inEffect.exposure, kStart);
  // The counter runs one ahead of the frame reported: 3 at frame 2 and 4 at frame 3.
  EXPECT_EQ(f2.incomingCounter, 3u);
  // Status 92 has not: from frame 2 it takes effect at frame 4.
  sensor.Post(2, Record(700'000, 300, 92, 2));
  const FrameReport f3 = sensor.Next();
  // Two records are under way by now, for frames 3 and 4. The second must not displace the first,
  // as they land on different frames.
  EXPECT_EQ(f3.inEffect.exposure.integration, 700'000u);
  EXPECT_EQ(f3.inEffect.exposure.analogGain, 277);
  EXPECT_EQ(f3.inEffect.resultId, 1u);
  EXPECT_EQ(f3.incomingCounter, 4u);
  const FrameReport f4 = sensor.Next();
  EXPECT_EQ(f4.inEffect.exposure.analogGain, 300);
  EXPECT_EQ(f4.inEffect.requestCounter, 2u);
}

TEST(SensorModel, ALaterRecordReplacesOneThatHasNotLanded) {
  SensorModel sensor(kSensorS, kStart);
  sensor.Next();
  sensor.Post(0, Record(1'050'000, 276, 94, 1));  // lands at 3
  sensor.Next();
  sensor.Post(1, Record(1'400'000, 309, 94, 2));  // lands at 4
  sensor.Next();
  sensor.Post(2, Record(1'400'000, 300, 92, 3));  // lands at 4 too, and wins
  // Frame 3 still gets the first record: the later posts replace only what is due on their own
  // landing frame.
  EXPECT_EQ(sensor.Next().inEffect.exposure.integration, 1'050'000u);
  const FrameReport f4 = sensor.Next();
  // Both records due at frame 4 ask for the same integration, so only the gain and the id show
  // which one won.
  EXPECT_EQ(f4.inEffect.exposure.analogGain, 300);
  EXPECT_EQ(f4.inEffect.resultId, 3u);
}

TEST(SensorModel, BracketEntriesRunOnConsecutiveFramesThenTheRecordBeforeThem) {
  SensorModel sensor(kSensorS, {700'000, 277, 256, 1250});
  sensor.Next();  // 0
  const std::vector<PostedRecord> entries{
      Record(350'000, 277, 94, 10), Record(700'000, 277, 94, 11), Record(1'400'000, 277, 94, 12)};
  sensor.PostBracket(0, entries);
  std::vector<uint32_t> integration;
  // Frames 1 to 7: two still run the old record, frames 3 to 5 take one entry each, and from frame
  // 6 the constructor's exposure is back without a new post.
  for (int i = 1; i <= 7; ++i) integration.push_back(sensor.Next().inEffect.exposure.integration);
  EXPECT_EQ(integration, (std::vector<uint32_t>{700'000, 700'000, 350'000, 700'000, 1'400'000,
                                                700'000, 700'000}));
}

TEST(SensorModel, BracketReportsItsLastEntryAndKeepsItsIdAfterwards) {
  SensorModel sensor(kSensorS, {700'000, 277, 256, 1250});
  sensor.Next();  // 0
  std::vector<PostedRecord> entries{Record(350'000, 277, 94, 3), Record(700'000, 277, 94, 4),
                                    Record(1'400'000, 277, 94, 5)};
  // Only the last entry is marked, so the mark must show on frame 5 alone.
  entries.back().lastOfSequence = 1;
  sensor.PostBracket(0, entries);
  std::vector<uint32_t> ids, last;
  for (int i = 1; i <= 6; ++i) {
    const FrameReport f = sensor.Next();
    ids.push_back(f.inEffect.resultId);
    last.push_back(f.inEffect.lastOfSequence);
  }
  // The record that returns is the one before the bracket, under the last id applied.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 3, 4, 5, 5}));
  // The mark does not stick as the id does: frame 6 still reports id 5 but is no longer the last
  // of a sequence.
  EXPECT_EQ(last, (std::vector<uint32_t>{0, 0, 0, 0, 1, 0}));
}

TEST(SensorModel, TheFrameAfterAPostCarriesItsFlagsOnce) {
  SensorModel sensor(kSensorS, kStart);
  // `requested` and `inEffect.status` carry the same word at different times: for a post from
  // frame 0 the first shows it at frame 1, the second at frame 3.
  EXPECT_EQ(sensor.Next().requested, 0u);  // 0
  sensor.Post(0, Record(700'000, 277, 94, 1));
  EXPECT_EQ(sensor.Next().requested, 94u);        // 1: current when the record was queued
  EXPECT_EQ(sensor.Next().requested, 0u);         // 2
  EXPECT_EQ(sensor.Next().inEffect.status, 94u);  // 3: in effect
}

}  // namespace
}  // namespace rig::camera::scene
