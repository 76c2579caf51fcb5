// The camera services in the graph test image: the registry that the construction makes, and the
// motion history that the motion-capture filter fills, asked for gravity and attitude at frame
// times, against closed forms computed here.
#include <bit>
#include <cmath>
#include <cstring>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/common/imageflow/tests/sa_steps.h"

namespace {

namespace word = graph_test::services_word;

class CameraServices : public graph_test::GraphScenario {
 protected:
  float GravityX(uint64_t ts, bool allowLatest, int* result) {
    const uint64_t answer = Step("sagrav", ts, allowLatest, 0);
    *result = static_cast<int32_t>(word::kResult.in(answer));
    return std::bit_cast<float>(static_cast<uint32_t>(answer));
  }
  double Attitude(uint64_t ts, uint64_t component) {
    return std::bit_cast<double>(Step("saquat", ts, 0, component));
  }
};

TEST_F(CameraServices, TheRegistryMakesEveryServiceUnderTheController) {
  Boot();
  for (const char* suffix : {"motion", "lens", "NoiseModel", "tuning", "Decimation", "HostMetaData",
                             "Classifier", "ROI", "ProcWin", "ProcPower"}) {
    const std::string name = std::string(graph_test::kControllerName) + "Services" + suffix;
    EXPECT_NE(debug.Find(name.substr(0, 31)), std::nullopt) << name;
  }
}

TEST_F(CameraServices, MotionAtFrameTimesAgainstClosedForms) {
  Boot();
  ASSERT_EQ(Step("samotion", 0, 40), 0u);

  // 67,500 lies a quarter of the way from record 10 (66,000) to record 11 (72,000): gravity is
  // linear in single precision, bit for bit.
  int result = -1;
  const float x = GravityX(67'500, false, &result);
  ASSERT_EQ(result, 0);
  const float g10 = 10.0f / 50.0f, g11 = 11.0f / 50.0f;
  const float step = g11 - g10;
  const float share = step * 0.25f;
  const float expected = g10 + share;
  EXPECT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(expected)) << x << " " << expected;

  // The attitude turns a quarter of the way between the records' angles.
  EXPECT_NEAR(Attitude(67'500, 0), std::cos(0.05125), 1e-12);
  EXPECT_NEAR(Attitude(67'500, 1), 0.0, 1e-12);
  EXPECT_NEAR(Attitude(67'500, 2), 0.0, 1e-12);
  EXPECT_NEAR(Attitude(67'500, 3), std::sin(0.05125), 1e-12);

  // After the newest record (240,000): a failure without allow-latest; with it record 39, upper
  // 0 and the flag back set.
  EXPECT_EQ(Step("saindex", 250'000, 0), word::kFailed);
  const uint64_t found = Step("saindex", 250'000, 1);
  ASSERT_NE(found, word::kFailed);
  EXPECT_EQ(word::kLower.in(found), 39u);
  EXPECT_EQ(word::kUpper.in(found), 0u);
  EXPECT_TRUE(word::kLatest.in(found));
  EXPECT_EQ(GravityX(250'000, true, &result), 39.0f / 50.0f);
  EXPECT_EQ(result, 0);
  (void)GravityX(250'000, false, &result);
  EXPECT_EQ(result, -1);

  // An exact time gives its record, ts 0 the newest; a time before the history fails.
  EXPECT_EQ(GravityX(word::kTicksApart * 21, false, &result), 20.0f / 50.0f);
  EXPECT_EQ(GravityX(0, false, &result), 39.0f / 50.0f);
  (void)GravityX(word::kTicksApart - 1, true, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Step("samreset"), 0u);
  EXPECT_EQ(Step("saindex", 0, 1), word::kFailed) << "a reset empties the history";
}

}  // namespace
