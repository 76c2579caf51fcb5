// The gyro bias as the host sees it: report 29 of a still handset against the gyro's true offset.
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"

namespace rig {
namespace {

// Each test runs a simulated handset whose gyro has a known offset, then checks that the hub's
// bias reports carry that offset. The fixture plants the offset and temperature, clears the
// reports waiting for "tza" and switches reporting on. Tests then send further commands, advance
// the board's clock and take the reports, which BiasReports decodes into degrees per second.
constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kTolerance = 0.03;  ///< Degrees per second.
const MotionWorld::Vector kBias = {0.5, -0.3, 0.2};

std::vector<std::byte> Command(std::initializer_list<uint8_t> bytes) {
  std::vector<std::byte> command;
  for (uint8_t b : bytes) command.push_back(std::byte{b});
  return command;
}

void Append(std::vector<std::byte>& bytes, float value) {
  const auto raw = base::BytesOf(value);
  bytes.insert(bytes.end(), raw.begin(), raw.end());
}

/// Command 10: slopes and intercepts in degrees per second, a fit of `hours`.
std::vector<std::byte> LinearFit(float slope, float intercept, uint8_t hours) {
  // The hours sit in byte 1 and two zero bytes fill the header to four, so the six floats start at
  // offset 4 and the command is 28 bytes long.
  std::vector<std::byte> command = Command({10, hours, 0, 0});
  for (int i = 0; i < 3; ++i) Append(command, slope);
  for (int i = 0; i < 3; ++i) Append(command, intercept);
  return command;
}

struct BiasReport {
  uint8_t ready;
  MotionWorld::Vector bias;  ///< Degrees per second.
  uint64_t time;
};

std::vector<BiasReport> BiasReports(const std::vector<AopHost::Report>& reports) {
  std::vector<BiasReport> found;
  for (const AopHost::Report& report : reports) {
    // The exact size keeps the loads below in range: the floats fill bytes 4 to 15 and the time
    // bytes 16 to 23 of 32.
    if (report.type != 196 || report.payload.size() != 32 || report.payload[0] != std::byte{29}) {
      continue;
    }
    BiasReport bias{.ready = static_cast<uint8_t>(report.payload[1])};
    for (int i = 0; i < 3; ++i) {
      bias.bias[i] = base::Load<float>(report.payload, 4 + 4 * i).value() * kDegreesPerRadian;
    }
    bias.time = base::Load<uint64_t>(report.payload, 16).value();
    found.push_back(bias);
  }
  return found;
}

class BiasScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.imu().SetGyroBias(kBias);
    aop.imu().SetTemperature(30.0);
    (void)hub().TakeReports("tza");
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Command({21, 1})).status, 0u);
  }
  void ExpectTrueBias(const BiasReport& report) {
    EXPECT_EQ(report.ready, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(report.bias[i], kBias[i], kTolerance) << "axis " << i;
  }
};

TEST_F(BiasScenario, AStillHandsetsBiasIsReportedOnceASecond) {
  board.RunFor(5s);
  const std::vector<BiasReport> reports = BiasReports(hub().TakeReports("tza"));
  ASSERT_GE(reports.size(), 3u);
  EXPECT_LE(reports.size(), 6u);
  for (size_t i = 1; i < reports.size(); ++i) {
    // Times are in microseconds, so this allows a tenth of a second of jitter below the one-second
    // period.
    EXPECT_GE(reports[i].time - reports[i - 1].time, 900'000u);
  }
  ExpectTrueBias(reports.back());
}

TEST_F(BiasScenario, ANewFitDoesNotMoveTheLearntBias) {
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, LinearFit(0.0f, 0.1f, 1)).status, 0u);
  board.RunFor(5s);
  ExpectTrueBias(BiasReports(hub().TakeReports("tza")).back());
  // Taken as slope times temperature plus intercept, this fit gives 0.02 * 30 - 1.0 = -0.4 against
  // the first fit's 0.1, a shift far beyond kTolerance.
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, LinearFit(0.02f, -1.0f, 1)).status, 0u);
  board.RunFor(3s);
  const std::vector<BiasReport> reports = BiasReports(hub().TakeReports("tza"));
  // Without a minimum count, the loop below would pass on an empty list.
  ASSERT_GE(reports.size(), 2u);
  for (const BiasReport& report : reports) ExpectTrueBias(report);
}

TEST_F(BiasScenario, WithoutDemandTheBiasIsNotReported) {
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Command({21, 0})).status, 0u);
  // Reports made around the switch-off are discarded after this run, so only the second run is
  // judged.
  board.RunFor(3s);
  (void)hub().TakeReports("tza");
  board.RunFor(3s);
  EXPECT_TRUE(BiasReports(hub().TakeReports("tza")).empty());
}

}  // namespace
}  // namespace rig
