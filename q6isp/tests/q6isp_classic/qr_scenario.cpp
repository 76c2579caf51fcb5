// The classic test image on board 174: it boots with the front group under the real channel
// controller, and the trace unit and the kept system
// register take the trace trigger's writes on both cores.
#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"

namespace classic_test {
namespace {

namespace trace = q6isp::wire::trace_unit;

class ClassicRig : public ClassicScenario {};

TEST_F(ClassicRig, BootsWithTheFrontGroup) {
  Boot();
  EXPECT_NE(log().find("[ISP] CTRL READY\n"), std::string::npos);
  EXPECT_TRUE(debug.Find(kFrontWrapperName).has_value()) << log();
  EXPECT_EQ(FrameMessages(kFrontRgbChannel), kNothingYet) << "no frame history before set-up";
  EXPECT_FALSE(front_sensor.streaming());
  EXPECT_EQ(front_sif().gos(), 0u);
}

TEST_F(ClassicRig, TheTraceTriggerLandsInTheTraceUnitAndTheKeptRegister) {
  Boot();
  EXPECT_EQ(Step("qrtrace"), trace::kTraceStart) << "the register reads back as written";
  EXPECT_EQ(TraceUnitWord(trace::kLockAccess), trace::kUnlockKey);
  EXPECT_EQ(TraceUnitWord(trace::kTriggerA), trace::kTriggerValue);
  EXPECT_EQ(TraceUnitWord(trace::kTriggerB), trace::kTriggerValue);
  EXPECT_EQ(KeptRegister(trace::kTraceControl), trace::kTraceStart);
}

}  // namespace
}  // namespace classic_test
