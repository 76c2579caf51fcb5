// The compass as the host sees it: the field that the chip model takes of the rigid-body world,
// through its cross-axis coupling, comes through the I2C module's program, the driver's packet
// checks and compensation, and averages to the world's truth.
#include <array>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kCompass = 0x10000012;
constexpr uint16_t kCompassType = 195;
constexpr uint32_t kInterval = 10'000;  // µs

class CompassScenario : public HubScenario {};

TEST_F(CompassScenario, SamplesComeEveryTenMillisecondsAndAverageToTheField) {
  aop.world().Restart(board.now());
  aop.world().Rest(1s).Turn({0, 0, 1}, 90, 90).Rest(3s);
  ASSERT_EQ(hub().SetProperty("compass", kCompass, 0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(1500ms);
  (void)hub().TakeReports("compass");
  const Time from = board.now();
  board.RunFor(1s);
  std::vector<uint64_t> times;
  std::array<double, 3> sum{};
  for (const AopHost::Report& report : hub().TakeReports("compass")) {
    if (report.type != kCompassType) continue;
    times.push_back(report.timestamp);
    for (size_t axis = 0; axis < 3; ++axis)
      sum[axis] += static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
  }
  ASSERT_GE(times.size(), 90u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), kInterval, 1250) << i;
  const auto truth = aop.world().MeanField(from, from + 1s, 1ms);
  for (size_t axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(sum[axis] / static_cast<double>(times.size()), truth[axis], 0.2) << axis;
}

}  // namespace
}  // namespace rig
