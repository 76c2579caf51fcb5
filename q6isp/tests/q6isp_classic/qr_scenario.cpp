// The classic test image on board 174: it boots with the front group under the real channel
// controller; the projector driver's double takes its guarded call with the board file's word
// alone; and the trace unit and the kept system
// register take the trace trigger's writes on both cores.
#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"

namespace classic_test {
namespace {

namespace trace = q6isp::wire::trace_unit;

class ClassicRig : public ClassicScenario {};

TEST_F(ClassicRig, BootsWithTheFrontGroup) {
  Boot();
  EXPECT_TRUE(Logged("[ISP] CTRL READY\n"));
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

TEST_F(ClassicRig, TheProjectorDoubleTakesItsGuardedCallOnlyWithTheBoardsGuardWord) {
  Boot();
  ASSERT_EQ(Step("qrsbmake"), 0u);
  SpecialFn("ProjectorDouble", 1, board::kProjectorGuardWord, 0, 1000);
  SpecialFn("ProjectorDouble", 1, board::kProjectorGuardWord ^ 1, 0, 1000);
  SpecialFn("ProjectorDouble", 1, board::kProjectorGuardWord, 0, 999);
  using Count = StrobeDouble::Count;
  EXPECT_EQ(Step("qrsbcnt", static_cast<uint64_t>(Count::kGuardedCalls)), 1u);
  EXPECT_EQ(Step("qrsbcnt", static_cast<uint64_t>(Count::kRefusedCalls)), 2u);
  EXPECT_EQ(Step("qrsbfire"), 0u) << "not powered up, no mode";
  EXPECT_EQ(Step("qrsbcall", 0, static_cast<uint64_t>(StrobeCallField::kForm)), kNothingYet);
}

}  // namespace
}  // namespace classic_test
