// The lens service against closed forms: calibration matching, the logical position, the mean XY
// and Z positions over a window, and the host's debug block.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/LensService/lens_calibration_tables.h"
#include "q6isp/wire/camera_service_commands.h"

namespace {

using q6isp::wire::sCIspCmdChSensorLensCalibrationDataGet;
using q6isp::wire::sCIspCmdChSensorLensCalibrationDataSet;

// Drives a CLensService through its public calls and compares the results with values worked out
// by hand. Calibration and Move build the inputs; the fixture gives each test its own service, so
// queues, matches and histories start empty. Calibration tests depend on order, because an item
// sent before a module's identity is queued and matched loosely, while one sent after it is
// compared in full at once. History tests add records in rising time order and then query windows
// given in ticks, whereas move durations are in microseconds.
constexpr uint64_t kTicksPerUs = 6;  // The tests' 6 MHz time code.

// The coefficients and gravity factor are 16.16 fixed point: 1 << 15 over 65536 is 0.5, and 5 <<
// 14 is 81920 / 65536 = 1.25. An id of 0 matches any module. The order here is lens, actuator,
// sensor, integrator, whereas SetSensorModuleInfo takes the sensor first.
sCIspCmdChSensorLensCalibrationDataSet Calibration(uint32_t lens, uint32_t actuator,
                                                   uint32_t sensor, uint32_t integrator) {
  sCIspCmdChSensorLensCalibrationDataSet command{};
  command.lensId = lens;
  command.actuatorId = actuator;
  command.sensorID = sensor;
  command.integratorInfo = integrator;
  // c0 = 100, c1 = 10, c2 = 0.5, c3 = -20, c4 = 1.25; gravity factor 2.0.
  const std::array<int32_t, 5> c = {100 << 16, 10 << 16, 1 << 15, -(20 << 16), 5 << 14};
  for (int k = 0; k < 5; ++k) command.lensCoefficients[k] = c[k];
  command.gravityFactor = 2u << 16;
  return command;
}

_sLenPositionZ Move(uint64_t t, uint16_t from, uint16_t to, uint32_t kind, uint32_t us) {
  return {.startPosition = from,
          .targetPosition = to,
          .moveKind = kind,
          .timestamp = t,
          .moveDurationUs = us};
}

class LensServiceTest : public ::testing::Test {
 protected:
  CLensService service{"lens", nullptr, 1024, 20};
};

TEST(LensCalibrationTables, BuiltInItemsMatchOnBits4To7) {
  const lens_calibration::sBoardTable b = lens_calibration::BuiltInTableOf(26);
  ASSERT_EQ(b.count, 5u);
  // The result is the index of the first matching item, or -1; changing only the sensor to 0x229
  // loses the match.
  EXPECT_EQ(lens_calibration::FirstModuleMatch(b.items, b.count, {0x237, 0x13, 0x21, 0x2F}), 2);
  EXPECT_EQ(lens_calibration::FirstModuleMatch(b.items, b.count, {0x229, 0x13, 0x21, 0x2F}), -1);
  const lens_calibration::sBoardTable a = lens_calibration::BuiltInTableOf(61);
  ASSERT_EQ(a.count, 5u);
  EXPECT_EQ(a.items[3].value.lensCoefficients[4], 1.0433f);
  EXPECT_EQ(lens_calibration::BuiltInTableOf(42).items[3].lensId, 0x30u);
  EXPECT_EQ(lens_calibration::BuiltInTableOf(174).count, 0u);
}

TEST_F(LensServiceTest, HostItemsQueueUntilTheModuleIsKnownAndMatchInFullAfter) {
  EXPECT_EQ(service.GetLenCharacterizationData(0)->sensorID, 4u) << "the default";
  EXPECT_EQ(service.GetLenCharacterizationData(6), nullptr);
  float position = 0;
  // The default data can be read but does not count as a match, so computing a position from it is
  // refused.
  EXPECT_EQ(service.GetLenPosition(position, 0, 10, 0.0f), -1) << "no match yet";

  // Queued before the identity: bits 4-7 of 0x10 agree with lens 0x13.
  service.SetLensCalibrationInfo(0, Calibration(0x10, 0, 0x237, 0));
  // Setting the identity is what searches the queue. The item's actuator and integrator are 0, so
  // only the sensor and the lens bits decide.
  service.SetSensorModuleInfo(0, 0x237, 0x13, 0x21, 0x2F);
  const sLenCharacterizationData* matched = service.GetLenCharacterizationData(0);
  EXPECT_EQ(matched->sensorID, 0x237u);
  EXPECT_EQ(matched->lensCoefficients[2], 0.5f);

  // After the identity every bit counts, and an item is never kept.
  service.SetSensorModuleInfo(1, 0x237, 0x13, 0x21, 0x2F);
  sCIspCmdChSensorLensCalibrationDataGet reply{};
  service.SetLensCalibrationInfo(2, Calibration(0x10, 0, 0x237, 0));  // Channel 2: queued.
  // Neither item queued so far names sensor 0x111, so channel 3 starts unmatched and the items
  // sent next decide alone.
  service.SetSensorModuleInfo(3, 0x111, 0x13, 0x21, 0x2F);
  service.SetLensCalibrationInfo(3, Calibration(0x10, 0, 0x111, 0));
  service.GetLensCalibrationInfo(3, reply);
  EXPECT_EQ(reply.valid, 0u) << "0x10 is not 0x13 in full";
  // Sensor 0 accepts 0x111, while the other three ids equal the module's in every bit.
  service.SetLensCalibrationInfo(3, Calibration(0x13, 0x21, 0, 0x2F));
  service.GetLensCalibrationInfo(3, reply);
  ASSERT_EQ(reply.valid, 1u);
  EXPECT_EQ(reply.lensId, 0x13u);
  // The values are exact in a float, so converting from fixed point and back loses nothing and
  // equality can be tested.
  EXPECT_EQ(reply.lensCoefficients[3], -(20 << 16));
  EXPECT_EQ(reply.lensCoefficients[4], 5 << 14);
  EXPECT_EQ(reply.gravityFactor, 2u << 16);
}

TEST_F(LensServiceTest, TheEleventhQueuedItemIsIgnored) {
  // Fills the queue with ten items that cannot match channel 0's module, so the next one, which
  // would match, has no room.
  for (uint32_t i = 0; i < 10; ++i)
    service.SetLensCalibrationInfo(0, Calibration(0x40, 0, 0x500 + i, 0));
  service.SetLensCalibrationInfo(0, Calibration(0x10, 0, 0x237, 0));
  service.SetSensorModuleInfo(0, 0x237, 0x13, 0x21, 0x2F);
  sCIspCmdChSensorLensCalibrationDataGet reply{};
  service.GetLensCalibrationInfo(0, reply);
  EXPECT_EQ(reply.valid, 0u);
  // The tenth item, 0x500 + 9, was sent on channel 0 yet matches on channel 1: the queue is shared
  // between channels.
  service.SetSensorModuleInfo(1, 0x509, 0x40, 0, 0);
  service.GetLensCalibrationInfo(1, reply);
  EXPECT_EQ(reply.valid, 1u) << "the tenth was kept";
}

TEST_F(LensServiceTest, LogicalPositionRoundsClampsAndTakesTheKnee) {
  service.SetSensorModuleInfo(0, 0x237, 0x13, 0x21, 0x2F);
  service.SetLensCalibrationInfo(0, Calibration(0, 0, 0, 0));
  // p < c0 = 100: 10 + p / 2; from 100: -20 + 1.25 p. Gravity factor 2.
  struct Case {
    uint32_t dac;
    // Enters as v = dac - gravity x factor, rounded with halves up and then clamped to 0 to 255:
    // 10 - (-0.25 x 2) = 10.5 gives 11. For dac 5 and gravity 10, 5 - 20 = -15 gives 0.
    float gravity;
    float expected;
  } const cases[] = {
      {300, 0.0f, -20.0f + 255 * 1.25f},  // Clamped to 255.
      {10, -0.2f, 10.0f + 10 * 0.5f},     // v = 10.4 gives 10.
      {10, -0.25f, 10.0f + 11 * 0.5f},    // v = 10.5 gives 11.
      {5, 10.0f, 10.0f},                  // Negative gives 0.
      {100, 0.0f, -20.0f + 100 * 1.25f},
  };
  for (const Case& c : cases) {
    float position = 0;
    ASSERT_EQ(service.GetLenPosition(position, 0, c.dac, c.gravity), 0);
    EXPECT_EQ(position, c.expected) << c.dac << " " << c.gravity;
  }
}

TEST_F(LensServiceTest, MeanZPositionOverAWindow) {
  float position = -1;
  EXPECT_EQ(service.GetAvgZPos(1, 2, 0, position), -1) << "empty";
  const uint64_t t0 = 600'000;
  // At rest at 100, then a 1 ms move to 200 from t0 + 6,000.
  ASSERT_EQ(service.AddLenZPos(Move(t0, 100, 100, _sLenPositionZ::kAtRest, 0), 0), 0);
  // A second record with the same time is refused, and the mean of 100 below shows that its
  // position of 1 was not stored.
  EXPECT_EQ(service.AddLenZPos(Move(t0, 1, 1, _sLenPositionZ::kAtRest, 0), 0), -1);
  ASSERT_EQ(service.GetAvgZPos(t0, t0 + 3000, 0, position), 0);
  EXPECT_EQ(position, 100.0f);
  const uint64_t t1 = t0 + 6000;
  ASSERT_EQ(service.AddLenZPos(Move(t1, 100, 200, 1, 1000), 0), 0);
  // The window covers the whole move, 1000 us x 6 = 6000 ticks, and a steady run from 100 to 200
  // averages 150.
  ASSERT_EQ(service.GetAvgZPos(t1, t1 + 1000 * kTicksPerUs, 0, position), 0);
  EXPECT_NEAR(position, 150.0f, 0.01f);
  // Half at rest, then the whole move: (100 + 150) / 2.
  ASSERT_EQ(service.GetAvgZPos(t0, t1 + 6000, 0, position), 0);
  EXPECT_NEAR(position, 125.0f, 0.01f);
  // After the move the lens holds its target.
  ASSERT_EQ(service.GetAvgZPos(t1 + 7000, t1 + 9000, 0, position), 0);
  EXPECT_EQ(position, 200.0f);

  // No mean here can be -1, so the last check proves that none of the failing calls wrote the
  // output.
  position = -1;
  EXPECT_EQ(service.GetAvgZPos(t0 - 1, t1, 0, position), -1) << "before the oldest";
  EXPECT_EQ(service.GetAvgZPos(t1 + 10, t0 + 10, 0, position), -8) << "start after end";
  EXPECT_EQ(service.GetAvgZPos(t0, 0, 0, position), -1) << "end 0";
  EXPECT_EQ(service.GetAvgZPos(t0 + 10, t1, 0, position), -1) << "end on a stored time";
  EXPECT_EQ(position, -1.0f);
}

TEST_F(LensServiceTest, MeanXYPositionFromTheIntegrals) {
  float x = 7, y = 7;
  EXPECT_EQ(service.GetAvgXYPos(0, 1, 2, x, y), -1);
  // Unlike the Z query, a failed XY query does write its output, replacing the 7 with 0.
  EXPECT_EQ(x, 0.0f);
  // 1 ms apart: d = 6,000 × 2^18 / 6 MHz = 262.144, low 32 bits 262 as a float.
  const std::vector<std::array<float, 2>> positions = {{1, -2}, {3, -4}, {5, 6}, {-7, 8}};
  for (size_t i = 0; i < positions.size(); ++i) {
    _sLenPositionXY record{};
    record.x = positions[i][0];
    record.y = positions[i][1];
    record.timestamp = 6000 * (i + 1);
    ASSERT_EQ(service.AddLenXYPos(0, record), 0);
  }
  // Over records 1 to 3 the integrals add floor(v × 262) per step, by sign.
  ASSERT_EQ(service.GetAvgXYPos(0, 12'000, 24'000, x, y), 0);
  // The window of 12,000 ticks gives 524.288. Each step counts the value of the record that ends
  // it, so record 1 adds nothing and X is (5 - 7) x 262 / 524.288, about -0.9995; the shortfall
  // from -1 comes from cutting 262.144 to 262.
  const float delta = static_cast<float>(12'000.0 * 262'144 / 6e6);
  // X: record 2 adds 5 × 262 to the positive integral, record 3 7 × 262 to the negative one.
  EXPECT_FLOAT_EQ(x, (5 * 262 - 7 * 262) * (1.0f / delta));
  EXPECT_FLOAT_EQ(y, (6 * 262 + 8 * 262) * (1.0f / delta));
  // Both ends fall between the records at 12,000 and 18,000, so the earlier one holds throughout.
  ASSERT_EQ(service.GetAvgXYPos(0, 13'000, 13'500, x, y), 0) << "one record: its position";
  EXPECT_EQ(x, 3.0f);
  _sLenPositionXY back{};
  ASSERT_EQ(service.GetLenXYByIndex(0, 2, back), 0);
  EXPECT_EQ(back.x, 5.0f);
  EXPECT_EQ(back.timestamp, 18'000u);
  service.ResetLenXY();
  EXPECT_EQ(service.GetLenXYByIndex(0, 2, back), -1);
}

TEST_F(LensServiceTest, DebugBlockReportsEachZRecordOnce) {
  std::vector<std::byte> block(sLenServiceDebugInfo::kLeastSize);
  auto* info = reinterpret_cast<sLenServiceDebugInfo*>(block.data());
  // One byte short of the least size leaves the block untouched, so version keeps the vector's
  // zero.
  service.GetLenServiceDebugInfo(block.data(), block.size() - 1, 0);
  EXPECT_EQ(info->version, 0u) << "too small";
  for (uint64_t i = 0; i < 40; ++i) {
    ASSERT_EQ(service.AddLenZPos(Move(100 * (i + 1), static_cast<uint16_t>(i), 0, 2, 0), 0), 0);
  }
  service.GetLenServiceDebugInfo(block.data(), block.size(), 0);
  EXPECT_EQ(info->version, 0x10001u);
  ASSERT_EQ(info->recordCount, 32u);
  // Of 40 records only the newest 32 fit, listed oldest first: 40 - 32 = 8 up to 39.
  EXPECT_EQ(info->records[0].startPosition, 8u);
  EXPECT_EQ(info->records[31].startPosition, 39u);
  // The first call marked the records as reported, including the 8 that did not fit, so nothing is
  // left.
  service.GetLenServiceDebugInfo(block.data(), block.size(), 0);
  EXPECT_EQ(info->recordCount, 0u);
  EXPECT_EQ(info->matched, 0u);
}

TEST_F(LensServiceTest, DebugBlockIsWrittenOnWhateverByteItsSectionStarts) {
  // The host metadata's directory may put the section on any byte: here off every word boundary.
  std::vector<std::byte> buffer(sLenServiceDebugInfo::kLeastSize + 1);
  for (uint64_t i = 0; i < 3; ++i) {
    ASSERT_EQ(service.AddLenZPos(Move(100 * (i + 1), static_cast<uint16_t>(i), 0, 2, 0), 0), 0);
  }
  service.GetLenServiceDebugInfo(buffer.data() + 1, buffer.size() - 1, 0);
  sLenServiceDebugInfo info{};
  // Copied out before reading, because using the struct in place at an unaligned address would be
  // undefined behaviour.
  std::memcpy(&info, buffer.data() + 1, sizeof info);
  EXPECT_EQ(info.version, 0x10001u);
  ASSERT_EQ(info.recordCount, 3u);
  EXPECT_EQ(info.records[2].startPosition, 2u);
  EXPECT_EQ(buffer[0], std::byte{0}) << "nothing before the block";
}

}  // namespace
