// The motion service against closed forms: 40 records of a slowly tilting, slowly turning device.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/service/camera_orientation.h"

namespace {

constexpr uint64_t kTicksApart = 6000;  // 1 ms at 6 MHz.

// Record i is stamped 6000 × (i + 1), so record 0 sits at 6000 and no record has time 0, which the
// lookups take as a request for the newest one. A status of 0 makes a record that is stored but
// counts as invalid.
sMotionDataMeta Record(uint64_t i, uint32_t status = kMotionPackDecoded) {
  sMotionDataMeta record{};
  record.ispTimeCode = kTicksApart * (i + 1);
  record.packType = status;
  record.gravity[0] = static_cast<float>(i) / 50.0f;
  record.gravity[2] = -1.0f;
  // The quaternion holds half the angle, so 0.005 rad a record is a turn of 0.01 rad about z.
  record.attitude = {std::cos(0.005 * static_cast<double>(i)), 0, 0,
                     std::sin(0.005 * static_cast<double>(i))};
  return record;
}

class MotionServiceTest : public ::testing::Test {
 protected:
  void Fill(uint64_t count) {
    // A failed ASSERT returns only from Fill, so the calling test would go on with a shorter
    // history.
    for (uint64_t i = 0; i < count; ++i) ASSERT_EQ(service.AddMotionData(Record(i)), 0);
  }
  CMotionService service{"motion", nullptr, 1024, 20};
};

TEST_F(MotionServiceTest, GravityIsLinearInSinglePrecisionAndAttitudeTurnsOnTheSphere) {
  Fill(40);
  // 67,500 lies a quarter of the way from record 10 (66,000) to record 11 (72,000).
  float gravity[3] = {};
  ASSERT_EQ(service.GetGravityByTs(67'500, gravity, false), 0);
  const float g10 = 10.0f / 50.0f, g11 = 11.0f / 50.0f;
  const float expected = g10 + (g11 - g10) * 0.25f;
  // The bits must match, with no tolerance: a blend done in double or in another order of
  // operations may round differently.
  EXPECT_EQ(std::memcmp(&gravity[0], &expected, sizeof(float)), 0) << gravity[0];
  EXPECT_EQ(gravity[2], -1.0f);

  _sQuaternion q{};
  ASSERT_EQ(service.GetQuaternionByTs(67'500, q, false), 0);
  // Position 10.25 gives 10.25 × 0.005 = 0.05125. A straight blend of the components, even
  // normalised, would miss the angle by about 2e-9, which a tolerance of 1e-12 catches.
  EXPECT_NEAR(q.w, std::cos(0.05125), 1e-12);
  EXPECT_NEAR(q.z, std::sin(0.05125), 1e-12);
  EXPECT_NEAR(q.x, 0.0, 1e-12);

  // After the newest record: a failure without allow-latest, the newest with it.
  bool latest = false;
  uint64_t lower = 0, upper = 0;
  // The newest record is at 40 × 6000 = 240,000. The last argument goes in as permission to fall
  // back to it and comes out telling whether that happened.
  EXPECT_EQ(service.GetIndexByTs(250'000, lower, upper, latest), -1);
  latest = true;
  ASSERT_EQ(service.GetIndexByTs(250'000, lower, upper, latest), 0);
  EXPECT_EQ(lower, 39u);
  // There is no upper neighbour and the index comes back as 0, so a caller has to look at latest
  // before blending the two.
  EXPECT_EQ(upper, 0u);
  EXPECT_TRUE(latest);
  ASSERT_EQ(service.GetGravityByTs(250'000, gravity, true), 0);
  EXPECT_EQ(gravity[0], 39.0f / 50.0f);
}

TEST_F(MotionServiceTest, ExactTimesAndTheEndsOfTheHistory) {
  float gravity[3] = {7, 7, 7};
  EXPECT_EQ(service.GetGravityByTs(0, gravity, true), -1) << "empty";
  EXPECT_EQ(gravity[0], 7.0f);
  uint64_t index = 5;
  EXPECT_FALSE(service.GetLatestIndex(index));
  EXPECT_EQ(index, 5u);

  Fill(40);
  uint64_t lower = 0, upper = 0;
  bool latest = true;
  // An exact hit gives the same index twice, and latest is cleared although it went in as true.
  ASSERT_EQ(service.GetIndexByTs(kTicksApart * 21, lower, upper, latest), 0);
  EXPECT_EQ(lower, 20u);
  EXPECT_EQ(upper, 20u);
  EXPECT_FALSE(latest);
  ASSERT_EQ(service.GetGravityByTs(kTicksApart * 21, gravity, false), 0);
  EXPECT_EQ(gravity[0], 20.0f / 50.0f);
  EXPECT_EQ(service.GetGravityByTs(kTicksApart - 1, gravity, true), -1) << "before the oldest";

  // ts 0 takes the newest record without testing it.
  ASSERT_EQ(service.AddMotionData(Record(40, 0)), 0);
  ASSERT_EQ(service.GetGravityByTs(0, gravity, false), 0);
  EXPECT_EQ(gravity[0], 40.0f / 50.0f);
  // Record 19 has exactly this time and is valid; the lookup fails because of the newest record
  // alone.
  EXPECT_EQ(service.GetGravityByTs(kTicksApart * 20, gravity, false), -1) << "invalid newest";
  EXPECT_EQ(service.GetRawMotionDataByIndex(40), nullptr);
  ASSERT_TRUE(service.GetLatestIndex(index));
  EXPECT_EQ(index, 40u);
}

TEST_F(MotionServiceTest, AnInvalidMidPointFailsTheBisection) {
  // Record 4 is the middle of 0 to 8. The time asked below, 12,100, lies between records 1 and 2,
  // both valid, so only the probe of the middle can make the lookup fail.
  for (uint64_t i = 0; i < 9; ++i) {
    ASSERT_EQ(service.AddMotionData(Record(i, i == 4 ? 0 : kMotionPackDecoded)), 0);
  }
  float gravity[3] = {};
  EXPECT_EQ(service.GetGravityByTs(kTicksApart * 2 + 100, gravity, false), -1);
}

TEST_F(MotionServiceTest, OnlyTheReadableWindowIsFoundAndResetEmptiesIt) {
  Fill(1100);
  // Records 97 to 1099 stay readable, which is 1003 of them, one fewer than 1024 − 20.
  EXPECT_EQ(service.GetRawMotionDataByIndex(96), nullptr);
  ASSERT_NE(service.GetRawMotionDataByIndex(97), nullptr);
  EXPECT_EQ(service.GetRawMotionDataByIndex(97)->ispTimeCode, kTicksApart * 98);
  EXPECT_EQ(service.GetRawMotionDataByIndex(1100), nullptr);
  float gravity[3] = {};
  // This is the time of record 96, one step outside the window, so it fails like a time before the
  // oldest record.
  EXPECT_EQ(service.GetGravityByTs(kTicksApart * 97, gravity, false), -1);
  EXPECT_EQ(service.GetGravityByTs(kTicksApart * 98, gravity, false), 0);

  sBrevantState state{.timestamp = 5};
  ASSERT_EQ(service.AddBrevantState(state), 0);
  service.Reset();
  uint64_t index = 0;
  EXPECT_FALSE(service.GetLatestIndex(index));
  EXPECT_EQ(service.GetGravityByTs(0, gravity, true), -1);
  sBrevantState out{};
  EXPECT_EQ(service.GetLatestBrevantState(out, 0), 0) << "the states outlive a reset";
  // Time 6000 is far behind the times added before the reset, and is still accepted and found.
  ASSERT_EQ(service.AddMotionData(Record(0)), 0);
  EXPECT_EQ(service.GetGravityByTs(kTicksApart, gravity, false), 0);
}

TEST_F(MotionServiceTest, PresenceStatesKeepTheNewestOfEachType) {
  sBrevantState out{};
  EXPECT_EQ(service.GetLatestBrevantState(out, 1), -1);
  sBrevantState report{.timestamp = 100, .state = 0x10, .messageType = 0};
  sBrevantState mode{.timestamp = 100, .messageType = 1, .detectionMode = 3};
  EXPECT_EQ(service.AddBrevantState(report), 0);
  EXPECT_EQ(service.AddBrevantState(report), -1) << "the same time again";
  EXPECT_EQ(service.AddBrevantState(mode), 0) << "the same time under the other type";
  // With a history of its own for type 7, the query for type 1 below would return mode and its
  // detection mode 3.
  sBrevantState other{.timestamp = 101, .messageType = 7, .detectionMode = 1};
  EXPECT_EQ(service.AddBrevantState(other), 0);
  ASSERT_EQ(service.GetLatestBrevantState(out, 0), 0);
  EXPECT_EQ(out.state, 0x10);
  ASSERT_EQ(service.GetLatestBrevantState(out, 1), 0);
  EXPECT_EQ(out.messageType, 7) << "every type but 0 shares one history";
  EXPECT_EQ(out.detectionMode, 1);
}

TEST(CameraOrientation, ListedBoardsMapTheirFirstFiveChannels) {
  using camera_services::CameraOrientationOf;
  for (uint32_t board : {80u, 146u, 172u, 195u}) {
    EXPECT_EQ(CameraOrientationOf(board, 0), 0u);
    EXPECT_EQ(CameraOrientationOf(board, 1), 0u);
    EXPECT_EQ(CameraOrientationOf(board, 2), 1u);
    EXPECT_EQ(CameraOrientationOf(board, 3), 1u);
    EXPECT_EQ(CameraOrientationOf(board, 4), 0u);
    EXPECT_EQ(CameraOrientationOf(board, 5), 1u);
  }
  // 163 and 174 lie between listed numbers, so matching boards by range instead of by exact number
  // would fail here.
  for (uint32_t board : {174u, 0u, 163u}) {
    EXPECT_EQ(CameraOrientationOf(board, 0), 0u);
    EXPECT_EQ(CameraOrientationOf(board, 1), 1u);
    EXPECT_EQ(CameraOrientationOf(board, 4), 1u);
  }
}

}  // namespace
