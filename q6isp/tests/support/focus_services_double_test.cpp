// The focus image's service doubles answer what a scenario gave them, and nothing without it.
#include "q6isp/tests/support/focus_services_double.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

using namespace focus_services;

// Each test builds its service on the stack, feeds it through the scenario helpers or the
// service's own methods, and reads it back. The motion helpers work on CMotionService::instance
// while the checks read the local service, so both must reach the same history. Those tests
// therefore clear it before they start. The lens tests each work on a channel of their own.
// Expected values are worked by hand from the samples, often at the exact edges of what can still
// be read.
TEST(FocusServiceDoubles, MotionHasNoSampleUntilOneIsInjected) {
  CMotionService service("MotionService", nullptr, 0, 0);
  motion::Clear();
  float gravity[3] = {7, 7, 7};
  _sQuaternion attitude{2, 2, 2, 2};
  EXPECT_NE(service.GetGravityByTs(0, gravity, true), 0);
  EXPECT_NE(service.GetQuaternionByTs(0, attitude, true), 0);
  EXPECT_EQ(gravity[0], 7.0f);
  EXPECT_EQ(attitude.w, 2.0);

  const double half = std::numbers::pi / 4;  // Half of a quarter turn about z.
  ASSERT_TRUE(motion::Inject(1000, std::array{0.0f, 0.0f, -9.8f}.data(), {1, 0, 0, 0}));
  ASSERT_TRUE(motion::Inject(2000, std::array{0.0f, 1.0f, -8.8f}.data(),
                             {std::cos(half), 0, 0, std::sin(half)}));
  EXPECT_FALSE(motion::Inject(2000, gravity, attitude)) << "not newer";

  EXPECT_EQ(service.GetGravityByTs(1250, gravity, false), 0);
  EXPECT_EQ(gravity[1], 0.25f);
  EXPECT_FLOAT_EQ(gravity[2], -9.55f);
  EXPECT_EQ(service.GetQuaternionByTs(1500, attitude, false), 0);
  EXPECT_NEAR(attitude.w, std::cos(half / 2), 1e-12);
  EXPECT_NEAR(attitude.z, std::sin(half / 2), 1e-12);

  EXPECT_EQ(service.GetGravityByTs(0, gravity, false), 0);
  EXPECT_EQ(gravity[1], 1.0f);
  EXPECT_NE(service.GetGravityByTs(999, gravity, true), 0) << "before the first sample";
  EXPECT_NE(service.GetGravityByTs(2001, gravity, false), 0) << "after the last, not allowed";
  EXPECT_EQ(service.GetGravityByTs(2001, gravity, true), 0);
  motion::Clear();
}

/// A record as the motion capture filter adds it: decoded (packType 2) unless said.
sMotionDataMeta Record(uint64_t timestamp, float gravityZ, uint32_t packType = kMotionPackDecoded) {
  sMotionDataMeta record{};
  record.ispTimeCode = timestamp;
  record.packType = packType;
  record.attitude = {1, 0, 0, 0};
  record.gravity[2] = gravityZ;
  return record;
}

// The records are numbered so that index, time and gravity follow from one another: record i has
// time 10 x (i + 1) and gravity z equal to i.
TEST(FocusServiceDoubles, MotionHistoryKeepsTheReadableWindowAndTestsValidity) {
  CMotionService service("MotionService", nullptr, 0, 0);
  motion::Clear();
  // An arbitrary start value, which shows that a failed lookup leaves the index alone.
  uint64_t index = 77;
  EXPECT_FALSE(service.GetLatestIndex(index));
  EXPECT_EQ(index, 77u);
  // A single record of another time is not found, whatever the flag.
  ASSERT_EQ(service.AddMotionData(Record(1000, -1.0f)), 0);
  float gravity[3] = {};
  EXPECT_EQ(service.GetGravityByTs(2000, gravity, true), -1);
  EXPECT_EQ(service.GetGravityByTs(1000, gravity, false), 0);
  EXPECT_EQ(gravity[2], -1.0f);

  // 1,100 records with capacity 1024 and guard 20: only the newest 1,003 are found.
  motion::Clear();
  for (uint64_t i = 0; i < 1100; ++i) {
    ASSERT_EQ(service.AddMotionData(Record(10 * (i + 1), static_cast<float>(i))), 0);
  }
  ASSERT_TRUE(service.GetLatestIndex(index));
  EXPECT_EQ(index, 1099u);
  // The oldest readable index is 1,099 - 1,003 + 1 = 97, so 96 and 97 test both sides of the
  // window's edge.
  EXPECT_EQ(service.GetRawMotionDataByIndex(96), nullptr);
  ASSERT_NE(service.GetRawMotionDataByIndex(97), nullptr);
  EXPECT_EQ(service.GetRawMotionDataByIndex(97)->ispTimeCode, 980u);
  EXPECT_EQ(service.GetRawMotionDataByIndex(1100), nullptr);
  // 970 is the time of record 96, the first one behind the window.
  EXPECT_EQ(service.GetGravityByTs(970, gravity, false), -1) << "behind the window";
  // Halfway between record 97 at 980 and record 98 at 990, hence 97.5.
  EXPECT_EQ(service.GetGravityByTs(985, gravity, false), 0);
  EXPECT_EQ(gravity[2], 97.5f) << "linear in single precision";
  uint64_t lower = 0, upper = 0;
  // Set on entry to allow a time after the newest; it has to be still set afterwards, as the sign
  // that the newest was used.
  bool latest = true;
  EXPECT_EQ(service.GetIndexByTs(20000, lower, upper, latest), 0);
  EXPECT_EQ(lower, 1099u);
  EXPECT_EQ(upper, 0u);
  EXPECT_TRUE(latest);

  // An undecoded newest record: "now" still gives it, a search fails, and it is never handed out.
  ASSERT_EQ(service.AddMotionData(Record(11010, 5.0f, kMotionPackRaw)), 0);
  EXPECT_EQ(service.GetGravityByTs(0, gravity, false), 0);
  EXPECT_EQ(gravity[2], 5.0f);
  // 5005 lies between two decoded records that are still in the window, so only the undecoded
  // newest one can make this fail.
  EXPECT_EQ(service.GetGravityByTs(5005, gravity, false), -1);
  EXPECT_EQ(service.GetRawMotionDataByIndex(1100), nullptr);

  service.Reset();
  EXPECT_FALSE(service.GetLatestIndex(index));
  EXPECT_EQ(service.GetGravityByTs(0, gravity, false), -1);
}

// States are compared in time only with others of their message type, and they outlive a Reset of
// the motion service.
TEST(FocusServiceDoubles, PresenceScanStatesKeepOnlyNewerOnesOfTheirType) {
  CMotionService service("MotionService", nullptr, 0, 0);
  sBrevantState state{};
  EXPECT_EQ(service.GetLatestBrevantState(state, kBrevantMessageDetectionMode), -1);
  sBrevantState mode{
      .timestamp = 500, .messageType = kBrevantMessageDetectionMode, .detectionMode = 3};
  ASSERT_EQ(service.AddBrevantState(mode), 0);
  EXPECT_EQ(service.AddBrevantState(mode), -1) << "not newer";
  // Has the time of the mode state above, so it is accepted only if the two types are kept apart.
  sBrevantState report{.timestamp = 500, .state = 0x10, .messageType = kBrevantMessageReport};
  EXPECT_EQ(service.AddBrevantState(report), 0) << "the same time, the other history";
  // Both states must still be there after this call, unlike the motion records, which Reset
  // removes.
  service.Reset();
  ASSERT_EQ(service.GetLatestBrevantState(state, kBrevantMessageDetectionMode), 0);
  EXPECT_EQ(state.detectionMode, 3);
  ASSERT_EQ(service.GetLatestBrevantState(state, kBrevantMessageReport), 0);
  EXPECT_EQ(state.state, 0x10);
}

// Move i has start position i and time 100 x (i + 1), so a position read back names its index.
TEST(FocusServiceDoubles, LensMoveHistoryKeepsTheNewestWindowAndBracketsTimes) {
  CLensService service("LensService", nullptr, 0, 0);
  // Capacity 1024, guard 20: of 1,100 moves only the newest 1,003 (indices 97 to 1,099) are read.
  for (uint64_t i = 0; i < 1100; ++i) {
    ASSERT_TRUE(
        lens::AddZ(1, {.startPosition = static_cast<uint16_t>(i), .timestamp = 100 * (i + 1)}));
  }
  // 100 x 1,100 is the time of the last move added, so this tests an equal time, not an older one.
  EXPECT_FALSE(lens::AddZ(1, {.timestamp = 110000})) << "not newer than the newest";
  _sLenPositionZ record{};
  EXPECT_EQ(service.GetLenZByIndex(97, record, 1), 0);
  EXPECT_EQ(record.startPosition, 97);
  EXPECT_EQ(service.GetLenZByIndex(96, record, 1), -1) << "behind the readable window";
  EXPECT_EQ(service.GetLenZByIndex(1100, record, 1), -1) << "not written yet";

  // `latest` is the flag handed in and `latestAfter` what the call must leave in it.
  struct Case {
    uint64_t ts;
    bool latest;
    int result;
    uint64_t lower, upper;
    bool latestAfter;
  };
  // Index and time convert by time / 100 - 1: 9,800 is move 97, 9,700 is move 96, and 50,050 falls
  // between moves 499 and 500.
  const Case cases[] = {
      {0, false, 0, 1099, 1099, false},       // now: the newest
      {9800, false, 0, 97, 97, false},        // the oldest readable, exactly
      {9700, true, -1, 0, 0, false},          // overwritten in effect
      {50050, false, 0, 499, 500, false},     // between two moves
      {50000, false, 0, 499, 499, false},     // on one
      {110000, false, 0, 1099, 1099, false},  // the newest, exactly
      {200000, false, -1, 0, 0, false},       // after the newest, not allowed
      {200000, true, 0, 1099, 0, true},       // allowed: the newest, upper 0
  };
  for (const Case& c : cases) {
    uint64_t lower = 0, upper = 0;
    bool latest = c.latest;
    ASSERT_EQ(service.GetLenZIndexByTs(c.ts, lower, upper, latest, 1), c.result) << c.ts;
    // After a failure only the result counts; the indices and the flag are not compared.
    if (c.result != 0) continue;
    EXPECT_EQ(lower, c.lower) << c.ts;
    EXPECT_EQ(upper, c.upper) << c.ts;
    EXPECT_EQ(latest, c.latestAfter) << c.ts;
  }
  EXPECT_EQ(service.GetLenZByIndex(0, record, 6), -1) << "no channel 6";
}

// With a single entry there is no pair to bracket, so only its exact time or a permitted later
// time finds it.
TEST(FocusServiceDoubles, ASingleLensMoveIsFoundOnlyExactlyOrAsTheLatest) {
  CLensService service("LensService", nullptr, 0, 0);
  ASSERT_TRUE(lens::AddZ(2, {.startPosition = 5, .timestamp = 1000}));
  // Both start at 9 so that the zeros expected further down must have been written by the service.
  uint64_t lower = 9, upper = 9;
  bool latest = false;
  EXPECT_EQ(service.GetLenZIndexByTs(2000, lower, upper, latest, 2), -1);
  EXPECT_EQ(service.GetLenZIndexByTs(500, lower, upper, latest, 2), -1);
  latest = true;
  // The flag is not set again before the next call, so this failure must also leave it true.
  EXPECT_EQ(service.GetLenZIndexByTs(500, lower, upper, latest, 2), -1) << "older";
  EXPECT_EQ(service.GetLenZIndexByTs(2000, lower, upper, latest, 2), 0);
  EXPECT_EQ(lower, 0u);
  // Here 0 stands for no upper neighbour, although it is also the index of the only move.
  EXPECT_EQ(upper, 0u);
  EXPECT_TRUE(latest);
  EXPECT_EQ(service.GetLenZIndexByTs(1000, lower, upper, latest, 2), 0);
  EXPECT_FALSE(latest);
}

// The service adds up position times interval as samples arrive, and an average is the sum over
// the window divided by its length. Positive and negative parts are summed apart.
TEST(FocusServiceDoubles, StabiliserPositionsIntegrateBySignAndAverageOverAWindow) {
  CLensService service("LensService", nullptr, 0, 0);
  const auto sample = [](uint64_t timestamp, float x, float y) {
    _sLenPositionXY position{};
    position.x = x;
    position.y = y;
    // A value that takes no part in the averages, to show that the record comes back whole.
    position.words[0] = 7;
    position.timestamp = timestamp;
    return position;
  };
  // 1 ms apart at 6 MHz: d = low bits of 6000 x 2^18 / 6e6 = 262 (2^-18 s).
  ASSERT_EQ(service.AddLenXYPos(4, sample(6000, 2.0f, -1.5f)), 0);
  ASSERT_EQ(service.AddLenXYPos(4, sample(12000, 2.0f, -1.5f)), 0);
  ASSERT_EQ(service.AddLenXYPos(4, sample(18000, 3.0f, -1.5f)), 0);
  EXPECT_EQ(service.AddLenXYPos(4, sample(18000, 0, 0)), -1) << "not newer";
  _sLenPositionXY back{};
  ASSERT_EQ(service.GetLenXYByIndex(4, 2, back), 0);
  EXPECT_EQ(back.x, 3.0f);
  EXPECT_EQ(back.words[0], 7.0f);
  EXPECT_EQ(back.timestamp, 18000u);
  EXPECT_EQ(service.GetLenXYByIndex(4, 3, back), -1);
  // X: +524, then +786; Y: 393 into the negative integral each time. The window [6000, 18000]
  // is 12000 x 2^18 / 6e6 = 524.288 units, divided in double precision.
  float x = 9, y = 9;
  // The later sample's position counts for each interval: 2.0 x 262 = 524, then 3.0 x 262 = 786.
  // Their sum over 524.288 is about 2.4986, not 2.5, because each interval was cut from 262.144 to
  // 262 units.
  ASSERT_EQ(service.GetAvgXYPos(4, 6000, 18000, x, y), 0);
  EXPECT_FLOAT_EQ(x, (524.0f + 786.0f) * (1.0f / 524.288f));
  EXPECT_FLOAT_EQ(y, -(393.0f + 393.0f) * (1.0f / 524.288f));
  // Start and end are the same time, so there is no length to divide by.
  ASSERT_EQ(service.GetAvgXYPos(4, 12000, 12000, x, y), 0);
  EXPECT_EQ(x, 2.0f) << "one record: its own position";
  EXPECT_EQ(service.GetAvgXYPos(4, 100, 18000, x, y), -1) << "before the history";
  // A failed average still writes its outputs: x was 2.0 and is now 0.
  EXPECT_EQ(x, 0.0f);
  service.ResetLenXY();
  EXPECT_EQ(service.GetLenXYByIndex(4, 0, back), -1);
}

TEST(FocusServiceDoubles, RunModesMapToTheirPositionSystemTypes) {
  CLensService service("LensService", nullptr, 0, 0);
  // Modes 1 to 9 give {2, 1, 2, 1, 0, 2, 2, 0, 1}; any other mode 0.
  const uint32_t types[] = {0, 2, 1, 2, 1, 0, 2, 2, 0, 1, 0};
  // The mode is the index into `types`; 0 and 10 are the neighbours just outside the range 1 to 9.
  for (uint32_t mode = 0; mode < std::size(types); ++mode) {
    lens::ApsRunModeSet(3, mode);
    EXPECT_EQ(service.GetApsRunMode(3), mode);
    EXPECT_EQ(service.GetApsType(3), types[mode]) << mode;
  }
  // Setting a mode for channel 6 has no effect, and reading it back gives 0 rather than the 1 set
  // here.
  lens::ApsRunModeSet(6, 1);
  EXPECT_EQ(service.GetApsRunMode(6), 0u) << "no channel 6";
  service.SetLogicalOLPosFromDAC(3, 812);
  EXPECT_EQ(service.GetLogicalOLPosFromDAC(3), 812);
  const sLenCharacterizationData* data = service.GetLenCharacterizationData(3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->lensCoefficients[1], 2742.1f) << "the built-in default";
  EXPECT_EQ(data->gravityFactor, 36.67f);
  EXPECT_EQ(service.GetLenCharacterizationData(6), nullptr);
}

TEST(FocusServiceDoubles, NoiseModelAndWindowAnswerWhatWasSet) {
  CNoiseModel noise("NoiseModel", nullptr, kChannels);
  // Needs camera 3 to be still without a model. The models are shared by the whole image and
  // cannot be unset, so no test that runs earlier may set this one.
  EXPECT_EQ(noise.SensorNoiseModelGet(3), nullptr);
  noise::ModelSet(3, {0, 1u << 16, 2u << 16, 3u << 16});
  ASSERT_NE(noise.SensorNoiseModelGet(3), nullptr);
  EXPECT_EQ(noise.SensorNoiseModelGet(3)->b, 3u << 16);

  CProcWindowService window("ProcWindowService", nullptr);
  q6isp::wire::sCIspRectNormalized normalized{};
  // Uses the default raw size: 1,008 x 1000 / 4,032 = 250 and 1,512 x 1000 / 3,024 = 500. A test
  // that changes size 0 before this one would change both.
  EXPECT_EQ(window.NormalizeRawRect(0, {1008, 756, 2016, 1512}, normalized, 0), 0);
  EXPECT_EQ(normalized.x, 250);
  EXPECT_EQ(normalized.height, 500);
  // Sets entry 8 and not entry 0, so the raw size behind the normalizing stays at its default.
  window::SizeSet(8, 640, 480);
  EXPECT_EQ(window.ProcWindowOutputSizeGet(0, static_cast<eProcWindowSize>(8), 0)->width, 640u);
}

}  // namespace
