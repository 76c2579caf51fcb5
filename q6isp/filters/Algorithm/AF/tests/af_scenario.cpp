// The focus filter package's scenarios on the focus test image. The master/slave estimator runs
// inside the image as the dual-camera capture wrapper drives it; its learning is judged against
// the closed form of the measured line, worked out here in double precision.
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

class MasterSlaveLine : public focus_test::FocusScenario {
 protected:
  struct Pair {
    float master, slave;
  };

  uint32_t Update(const Pair& pair) {
    time += 0.1f;
    return static_cast<uint32_t>(Step("msafupd", Bits(pair.master), Bits(pair.slave), Bits(time)));
  }
  float Read(uint64_t which) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("msafget", which)));
  }
  static uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

  float time = 0.0f;
};

TEST_F(MasterSlaveLine, LearnsTheLineThenReinitialisesTheOffsetFromAgreeingRejections) {
  Boot();
  ASSERT_EQ(Step("msafini"), 0u);

  // Twenty in-focus pairs on slave = 2.72 master - 4.19 with noise of 0.002, one at 4.02.
  std::mt19937 random(10);
  std::normal_distribution<double> noise(0.0, 0.002);
  double residualSum = 0.0;
  for (int i = 0; i < 20; ++i) {
    const float master = i == 11 ? 4.02f : static_cast<float>(3.96 + 0.0031 * (i % 19));
    const float slave = static_cast<float>(2.72 * master - 4.19 + noise(random));
    residualSum += double(slave) - 2.72 * double(master);
    EXPECT_EQ(Update({master, slave}), 0u) << i;
  }
  EXPECT_NEAR(Read(1), residualSum / 20.0, 1e-4);
  EXPECT_EQ(Read(0), 2.72f);

  // The slave's line moves by 0.05: three rejections that agree re-initialise the offset.
  std::vector<uint32_t> statuses;
  double sum = 0.0, squares = 0.0;
  for (float master : {3.97f, 3.98f, 3.99f}) {
    const float slave = static_cast<float>(2.72 * master - 4.14);
    const double residual = double(slave - 2.72f * master);
    sum += residual;
    squares += residual * residual;
    statuses.push_back(Update({master, slave}));
  }
  EXPECT_EQ(statuses, (std::vector<uint32_t>{3, 3, 4}));
  EXPECT_NEAR(Read(1), -4.14, 1e-5);
  const double variance = (squares - sum * sum / 3.0) / 2.0;
  EXPECT_NEAR(Read(2), std::min(2.0 * variance, 0.01), 1e-9);

  // A master outside its range only raises its flag.
  const float offset = Read(1);
  EXPECT_EQ(Update({4.05f, 6.8f}), 4u | 0x20u << 8);
  EXPECT_EQ(Read(1), offset);
}

}  // namespace
