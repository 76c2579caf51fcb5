// The lens controller in the lens-and-motion image: the actuators' supply voltage on board 174,
// the channel table's bounds, and the test scripts' loading.
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;

class LensController : public lens_motion::LensMotionScenario {
 protected:
  static constexpr uint32_t kMiscOutput = 0;  // The recorder's call kind.
  static constexpr uint32_t kMillivolts = 1;  // MiscOutputSet's output on Q8.

  struct Call {
    uint32_t kind, output;
    float value;
    int32_t argument;
    uint64_t extra;
  };
  Call CallAt(uint64_t index) {
    const uint64_t head = Step("rgpwcall", index);
    const uint64_t value = Step("rgpwval", index);
    return {static_cast<uint32_t>(head >> 32), static_cast<uint32_t>(head),
            std::bit_cast<float>(static_cast<uint32_t>(value)), static_cast<int32_t>(value >> 32),
            Step("rgpwext", index)};
  }
  /// Channel 0's currents, channel 1 idle, the lens at `temperature`.
  uint64_t Evaluate(uint64_t a, float temperature) {
    return Step("lcdveval", a, 0, std::bit_cast<uint32_t>(temperature));
  }
  static uint64_t Currents(int16_t c0, int16_t c1, int16_t c2) {
    return uint64_t{static_cast<uint16_t>(c0)} | uint64_t{static_cast<uint16_t>(c1)} << 16 |
           uint64_t{static_cast<uint16_t>(c2)} << 32;
  }
  void ExpectOneMillivoltCall(float millivolts) {
    ASSERT_EQ(Step("rgpwcnt"), 1u);
    const Call call = CallAt(0);
    EXPECT_EQ(call.kind, kMiscOutput);
    EXPECT_EQ(call.output, kMillivolts);
    EXPECT_NEAR(call.value, millivolts, 0.001F);
    EXPECT_EQ(call.argument, -1);
    EXPECT_EQ(call.extra, ~uint64_t{0} & 0xFFFFFFFFFFFFFFFF);
    (void)Step("rgpwclr");
  }
};

TEST_F(LensController, SupplyVoltageFollowsTheCoilCurrents) {
  Boot();
  EXPECT_EQ(Step("lcdvst") >> 32, 1u) << "board 174 has a model";
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  ASSERT_EQ(Step("lcdvon", 1), 0u);
  (void)Step("rgpwclr");
  // (800, 0), the focus drive 0, the lens at 30 degrees, the default margin.
  EXPECT_EQ(Evaluate(Currents(800, 0, 0), 30.0F), 2238u);
  ExpectOneMillivoltCall(2238.744F);
  EXPECT_EQ(Evaluate(Currents(800, 0, 0), 30.0F), 2238u);
  EXPECT_EQ(Step("rgpwcnt"), 0u) << "nothing is sent while the value stays";
  EXPECT_EQ(Evaluate(Currents(800, -200, 0), 30.0F), 2254u);
  ExpectOneMillivoltCall(2254.988F);
  ASSERT_EQ(Step("lcdvmar", 77), 0u);
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(Step("lcdvst", 1))), 77.0F / 256.0F);
  EXPECT_EQ(Evaluate(Currents(800, 0, 0), 30.0F), 2339u);
  ExpectOneMillivoltCall(2339.525F);
  // Switched off, the model still runs but sends nothing.
  ASSERT_EQ(Step("lcdvon", 0), 0u);
  EXPECT_EQ(Evaluate(Currents(0, 0, 0), 30.0F), 1800u);
  EXPECT_EQ(Step("rgpwcnt"), 0u);
}

// A channel whose companion is the capture filter's focus state machine reads that machine with
// each motion record: the focus actuator is told the record's gravity, with its write flag only
// while the machine is at rest and the APS runs in a mode that asks for it (2, 4, 5, above 7).
TEST_F(LensController, AMotionRecordTellsTheFocusGravityByTheCompanionsState) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0, 1), 0u);
  struct Case {
    uint64_t state, apsMode;
    bool write;
  };
  uint64_t updates = 0;
  for (const Case& c : {Case{0, 2, true}, Case{1, 2, false}, Case{0, 1, false}, Case{0, 8, true},
                        Case{1, 5, false}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", APS mode " << c.apsMode);
    const uint64_t told = Step("lccmpgr", 0, c.state, c.apsMode);
    ASSERT_NE(told, ~0ull);
    EXPECT_EQ(told >> 32, ++updates) << "one update a record";
    EXPECT_EQ((told >> 16 & 1) != 0, c.write);
    EXPECT_EQ(static_cast<int16_t>(told & 0xFFFF), -500);
  }
}

TEST_F(LensController, TheTickRunsTheVoltageEveryFifthMillisecond) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  ASSERT_EQ(Step("lcdvon", 1), 0u);
  (void)Evaluate(Currents(800, 0, 0), 30.0F);
  (void)Step("rgpwclr");
  ASSERT_EQ(Step("lcchan", 0, 1), 0u);
  board.RunFor(3ms);
  EXPECT_GT(Step("lcticks"), 0u) << "the tick runs";
  // A channel without devices draws nothing: the supply falls to its floor within 5 ms, once.
  board.RunFor(5ms);
  ExpectOneMillivoltCall(1800.0F);
  board.RunFor(20ms);
  EXPECT_EQ(Step("rgpwcnt"), 0u) << "none while unchanged";
  const uint64_t ticks = Step("lcticks");
  board.RunFor(10ms);
  EXPECT_NEAR(static_cast<double>(Step("lcticks") - ticks), 10.0, 1.0) << "1 kHz";
  ASSERT_EQ(Step("lcchan", 0, 0), 0u);
  const uint64_t stopped = Step("lcticks");
  board.RunFor(10ms);
  EXPECT_EQ(Step("lcticks"), stopped) << "the tick stops with the last channel";

  // The filter's task asked for 4,608 bytes and keeps a quarter of them through the commands,
  // the tick and the voltage control.
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), "FlowQ8LensController");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 4608u);
  if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used;
  RecordProperty("lens_controller_stack_used", std::to_string(task->used));
}

TEST_F(LensController, ChannelsPastTheTablesAreRefused) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  // The setter still answers 0; the task refuses the command and says so.
  EXPECT_EQ(Step("lcpwr", 6, 1381, 1), 0u);
  host.AwaitLog("command 2 for channel 6 refused");
  EXPECT_EQ(Step("lcmeta", 7, 13, 1), 0u);
  host.AwaitLog("HostMetaDataEnable: invalid channel 7");
  EXPECT_EQ(Step("lcprd", 9, 1316), 0u) << "nothing read: the cleared result";
  // A channel without a driver is acknowledged without effect.
  EXPECT_EQ(Step("lcprd", 2, 1316), 0u);
  EXPECT_EQ(Step("lcoismd", 2), 0u) << "the getter clears its result first";
}

TEST_F(LensController, PropertiesAndPassThroughs) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  EXPECT_EQ(Step("lcpwr", 0, 1372, 5), 0u);
  host.AwaitLog("CmdPropertyWrite: Unsupported property: 1372 (not yet implemented)");
  EXPECT_EQ(Step("lcprd", 0, 1372), 0u);
  host.AwaitLog("CmdPropertyRead: Unsupported property: 1372 (not yet implemented)");
  EXPECT_EQ(Step("lcpwr", 0, 1381, 1), 0u);
  EXPECT_EQ(Step("lcprd", 0, 1384), 0u) << "the stabiliser log's counters were cleared";
  EXPECT_EQ(Step("lcpass", 71), 0u) << "code 71 is worked off and answered";
  EXPECT_EQ(Step("lcpass", 70), 0u);
  EXPECT_EQ(Step("lcmove", 0, 128), 0u) << "the move answers before the task runs it";
}

TEST_F(LensController, TestScriptsLoadLineByLine) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  // Four lines, the last unterminated (room for one more than the line ends): two commands.
  const std::string two = "1 0 0 10\n# a comment\n\n2 0 0 0 5 5 -9999";
  const std::string one = "3 -1000 -1000 -1000 0 0 4";
  const auto place = [&](const std::string& text) {
    const uint32_t address = camera.memory().Allocate(text.size());
    camera.memory().WriteBytes(address, std::as_bytes(std::span(text.data(), text.size())));
    return address;
  };
  const uint32_t twoAt = place(two);
  const uint32_t oneAt = place(one);
  constexpr uint64_t kAppend = uint64_t{1} << 32;
  EXPECT_EQ(Step("lcscript", 0, twoAt, 0), static_cast<uint32_t>(-5)) << "size 0";
  host.AwaitLog("ERROR: ch 0, script parameters invalid");
  EXPECT_EQ(Step("lcscript", 0, twoAt, 0xFFFFFFFF), static_cast<uint32_t>(-5)) << "wraps";
  EXPECT_EQ(Step("lcscript", 0, 0x100, two.size()), static_cast<uint32_t>(-5))
      << "outside host memory";
  EXPECT_EQ(Step("lcscript", 0, twoAt, two.size()), 0u);
  host.AwaitLog("CHA-CmdAFTestScriptSet: 2 commands loaded (total commands 2).");
  EXPECT_EQ(Step("lcscript", 0, oneAt, one.size() | kAppend), 0u) << "appended";
  host.AwaitLog("CHA-CmdAFTestScriptSet: 1 commands loaded (total commands 3).");
  EXPECT_EQ(Step("lcscrprp", 0, 1, 1), 0u) << "started";
  EXPECT_EQ(Step("lcscrprp", 0, 0, 0), 1u) << "running";
  EXPECT_EQ(Step("lcscript", 0, oneAt, one.size()), static_cast<uint32_t>(-2));
  host.AwaitLog("Script of ch 0 is running, cannot load new script.");
  EXPECT_EQ(Step("lcscrprp", 0, 2, 1), 0u) << "stopped";
  EXPECT_EQ(Step("lcscrprp", 0, 3, 1), 0u) << "a query, not running";
  EXPECT_EQ(Step("lcscript", 0, oneAt, one.size()), 0u);
  host.AwaitLog("Script of ch 0 not cleared yet, will dump anyway.");
  host.AwaitLog("CHA-CmdAFTestScriptSet: 1 commands loaded (total commands 1).");
}

TEST_F(LensController, AShortRecalibrationRecordIsRefused) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  EXPECT_EQ(Step("lcrecal", 0, 49), 0u) << "the setter answers as always";
  host.AwaitLog("ApsReCalSet: recalibration record of 49 bytes refused");
}

TEST_F(LensController, HostSectionsAreWrittenOnlyInsideTheRecord) {
  Boot();
  ASSERT_EQ(Step("lcsetup", 0), 0u);
  ASSERT_EQ(Step("lcmeta", 0, 49, 1), 0u) << "the statistics sections on";
  // The 32-byte motion statistics at 4,000 fit a 4,096-byte record: version 4; the top section
  // at 268 carries the frame-valid word of the frame.
  uint64_t answer = Step("lchost", 0, 4000, 268);
  EXPECT_EQ(answer & 0xFFFF, 4u);
  EXPECT_EQ((answer >> 16) & 0xFFFF, 1u);
  // At 4,080 the statistics would end past the record; a top section at 3,500 would too.
  answer = Step("lchost", 0, 4080, 3500);
  EXPECT_EQ(answer & 0xFFFF, 0xFFFFu) << "left as it was";
  EXPECT_EQ((answer >> 16) & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(answer >> 32, 0xFFu) << "nothing written past the record";
}

TEST_F(LensController, AFocusDriverThatCannotStartIsReported) {
  Boot();
  ASSERT_EQ(Step("lcsetaf", 3), 0u);
  // With no ISP timer left the AF driver has no step timer: its start fails, is said, and the
  // channel still starts.
  ASSERT_GT(Step("lctimers", 1), 0u);
  ASSERT_EQ(Step("lcchan", 3, 1), 0u);
  host.AwaitLog("ChannelStarted: LensAfDrv3 start failed");
  ASSERT_EQ(Step("lcchan", 3, 0), 0u);
  EXPECT_EQ(Step("lctimers", 0), 0u);
}

TEST_F(LensController, TheFocusLogsAreStampedWhenSwitchedOn) {
  Boot();
  ASSERT_EQ(Step("lcsetaf", 3), 0u);
  // Switched off, neither section is written.
  EXPECT_EQ(Step("lcflogs", 3), ~uint64_t{0});
  ASSERT_EQ(Step("lcmeta", 3, 25, 1), 0u);
  ASSERT_EQ(Step("lcmeta", 3, 56, 1), 0u);
  // Switched on, an empty frame: the APS log stamps version 6 and the reduced log version 1,
  // each delivering nothing.
  EXPECT_EQ(Step("lcflogs", 3), 6u | 1ull << 32);
}

TEST_F(LensController, CalibrationGettersWithoutADriverHandBackZeros) {
  Boot();
  // Channel 2 has no driver: the task writes nothing, and the caller's record comes back cleared.
  for (const uint64_t code : {49u, 51u, 53u, 55u}) {
    EXPECT_EQ(Step("lccalget", 2, code), 0u) << "code " << code;
  }
}

// The stabiliser's targets from motion, on a still stabiliser without an image sensor: the
// default module's focal length, 6,600 um.
class StabiliserMotion : public LensController {
 protected:
  static constexpr double kFocal = 6600.0 * 256.0;
  static constexpr uint64_t kWrap = 0x100;  ///< Adds 2^32 ticks to the pause.

  /// The target a turn of `degrees` about x gives: the image of the optical axis.
  static int32_t TargetX(double degrees) {
    return static_cast<int32_t>(-kFocal * std::tan(degrees * 3.14159265358979323846 / 180.0));
  }
  struct Target {
    int32_t x, y;
  };
  Target Feed(int64_t milliDegrees, uint64_t sinceUs, uint64_t c = kMotionPackDecoded) {
    const uint64_t answer = Step("lcmtfeed", static_cast<uint64_t>(milliDegrees), sinceUs, c);
    return {static_cast<int32_t>(answer & 0xFFFFFFFF), static_cast<int32_t>(answer >> 32)};
  }
  static constexpr uint64_t kMotionPackDecoded = 2;
};

TEST_F(StabiliserMotion, ATurnMovesTheTargetAndAPauseRecapturesTheReference) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 1), 1u) << "mode 1: against a held reference";
  struct Row {
    const char* what;
    int64_t milliDegrees;
    uint64_t sinceUs, c;
    int32_t x;
  };
  const Row rows[] = {
      {"the first sample takes the reference", 0, 0, kMotionPackDecoded, 0},
      {"0.4 degrees about x 5 ms later", 400, 5000, kMotionPackDecoded, TargetX(0.4)},
      {"a pause of 2^32 ticks and 5 ms is a gap", 400, 5000, kMotionPackDecoded | kWrap, 0},
      {"a layout without an attitude counts as level", 0, 5000, 3, TargetX(-0.4)},
      {"a raw record changes nothing", 400, 5000, 0, TargetX(-0.4)},
      {"a 40 ms pause re-captures the reference", 400, 40000, kMotionPackDecoded, 0},
  };
  for (const Row& row : rows) {
    const Target t = Feed(row.milliDegrees, row.sinceUs, row.c);
    EXPECT_NEAR(t.x, row.x, 1) << row.what;
    EXPECT_EQ(t.y, 0) << row.what;
  }
}

TEST_F(StabiliserMotion, TheLogIsCutAtTheFrameTime) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 1), 1u);
  for (int k = 0; k < 3; ++k) (void)Feed(0, 5000);  // Motion samples at 1000, 2000, 3000.
  const auto cut = [&](uint64_t loop, uint64_t frameTime) {
    const uint64_t answer = Step("lcmtcut", loop, frameTime);
    return std::array<uint64_t, 4>{answer & 0xFFFF, (answer >> 16) & 0xFFFF,
                                   (answer >> 32) & 0xFFFF, answer >> 48};
  };
  using Counts = std::array<uint64_t, 4>;  // Loop, motion delivered; loop, motion held.
  EXPECT_EQ(cut(3, 500), (Counts{0, 0, 3, 3})) << "the first sample is newer: nothing goes";
  EXPECT_EQ(cut(0, 2000), (Counts{2, 2, 1, 1})) << "up to and with the one at the frame time";
  EXPECT_EQ(cut(0, 2999), (Counts{0, 0, 1, 1}));
  EXPECT_EQ(cut(0, ~0ull), (Counts{1, 1, 0, 0})) << "all older: the whole list, then empty";
  EXPECT_EQ(cut(0, ~0ull), (Counts{0, 0, 0, 0})) << "still stamped when nothing goes";
}

TEST_F(StabiliserMotion, AScriptStepsTheStabiliserOnceThrough) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 0), 0u) << "manual: host positions";
  // Positions in um (x 256); -1000 keeps the stabiliser where it is; a disturbance line moves it
  // to its fifth and sixth numbers in um; raw actuator values leave the target.
  const std::string script =
      "1 5 -3 10\n"
      "1 -1000 7 0\n"
      "3 0 0 -1000 2 4 -1000\n"
      "2 0 0 0 -9999 -9999 -9999\n";
  const uint32_t at = camera.memory().Allocate(script.size());
  camera.memory().WriteBytes(at, std::as_bytes(std::span(script.data(), script.size())));
  ASSERT_EQ(Step("lcmtscr", at, script.size()), 0u);
  constexpr uint64_t kRunning = uint64_t{1} << 63;
  const auto target = [](int32_t x, int32_t y, bool running) {
    return uint64_t{static_cast<uint32_t>(x)} | uint64_t{static_cast<uint32_t>(y)} << 32 |
           (running ? kRunning : 0);
  };
  EXPECT_EQ(Step("lcmtrun"), target(5 * 256, -3 * 256, true));
  EXPECT_EQ(Step("lcmtrun"), target(5 * 256, -3 * 256, true)) << "a kept x keeps both";
  EXPECT_EQ(Step("lcmtrun"), target(2 * 256, 4 * 256, true));
  EXPECT_EQ(Step("lcmtrun"), target(2 * 256, 4 * 256, false)) << "once through, then stopped";
  EXPECT_EQ(Step("lcmtrun"), target(2 * 256, 4 * 256, false)) << "a stopped script runs nothing";
}

TEST_F(StabiliserMotion, AModeSwitchEndsAtTheFrameAfterItsMarker) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 1), 1u);
  EXPECT_EQ(Step("lcmtsw", 8), 8u) << "mode 8 takes effect at once";
  EXPECT_EQ(Step("lcmtsw", 8), 8u) << "the same mode again changes nothing";
  EXPECT_EQ(Step("lcmtsw", 5), 8u) << "not a switch the property asks for";
  EXPECT_EQ(Step("lcmtfrm", 0), 8u);
  EXPECT_EQ(Step("lcmtfrm", 1), 8u) << "the marker ends the switch at the next frame";
  EXPECT_EQ(Step("lcmtfrm", 0), 1u) << "the mode before the switch is back";
  EXPECT_EQ(Step("lcmtfrm", 0), 1u);
}

TEST_F(StabiliserMotion, TheMeanGravityGivesTheOrientation) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 1), 1u);
  struct Row {
    int64_t x, y, z;  // Thousandths of a g.
    uint64_t code;
  };
  const Row rows[] = {
      {980, 100, -50, 4}, {-980, 100, 50, 2}, {10, 990, 0, 3},   {0, -990, 30, 1},
      {5, 20, 1000, 5},   {5, 20, -1000, 6},  {700, 700, 10, 0},  // No strictly largest.
      {0, 0, 0, 0},                                               // No samples.
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Step("lcmtori", static_cast<uint64_t>(row.x), static_cast<uint64_t>(row.y),
                   static_cast<uint64_t>(row.z)),
              row.code)
        << row.x << ", " << row.y << ", " << row.z;
  }
}

TEST_F(StabiliserMotion, ASteadyRadiusHasNoSpread) {
  Boot();
  ASSERT_EQ(Step("lcmtmake", 1), 1u);
  // Three samples of 100.3 um summed in single precision leave sum R^2 / N a little below
  // (sum R / N)^2: the spread is 0, not a NaN.
  const float spread = std::bit_cast<float>(
      static_cast<uint32_t>(Step("lcmtstd", std::bit_cast<uint32_t>(100.3F), 3)));
  EXPECT_EQ(spread, 0.0F);
}

}  // namespace
