// The classic capture filter's property table and debug entry, on a filter of the classic image
// with a simulated sensor and the projector driver's double: stored words and their read-back
// forms, the bus selection and its refusal of a bus without a controller, the projector driver's
// removal while the projector runs, the guarded projector call, and the debug tool's presence-
// scanner switch as the projector control sees it.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/tests/q6isp_classic/classic_board.h"
#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"

namespace classic_test {
namespace {

/// A channel that no camera group of the image uses.
constexpr uint64_t kChannel = 4;
constexpr char kFilterName[] = "qpCapture";

class ClassicProperties : public ClassicScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("qpnew", kChannel), 0u) << log();
  }
  uint64_t Read(uint32_t property, uint32_t value = 0) {
    return Step("qpprop", property, value, 0);
  }
  uint64_t Write(uint32_t property, uint32_t value) { return Step("qpprop", property, value, 1); }
  uint64_t Attached(eDeviceType type) { return Step("qpdev", type); }
};

TEST_F(ClassicProperties, StoredWordsReadBackAsTheTableSays) {
  struct Case {
    uint32_t property;
    uint32_t written;
    uint64_t readBack;
  };
  // R/W words and flags; W-only rows read 0; 0x530 keeps no 0; 0x5A3 carries its 1020 bias.
  const Case cases[] = {
      {0x500, 0x1234, 0x1234}, {0x503, 7, 7},     {0x507, 5, 1},   {0x521, 0xA5, 0xA5},
      {0x528, 1, 0},           {0x530, 0, 1},     {0x530, 3, 3},   {0x53A, 9, 9},
      {0x543, 2, 1},           {0x551, 250, 250}, {0x5A3, 0, 0},   {0x5A3, 480, 480},
      {0x5A4, 3, 3},           {0x5C1, 0, 0},     {0x0999, 77, 0},
  };
  EXPECT_EQ(Read(0x503), 255u) << "the raw-reprocessing option's default";
  EXPECT_EQ(Read(0x551), 1000u) << "the loop rate's default";
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.property, c.written), 0u) << std::hex << c.property;
    EXPECT_EQ(Read(c.property), c.readBack) << std::hex << c.property;
  }
}

TEST_F(ClassicProperties, TheSplitPhaseDetectionRequestMovesOnlyTowardAChange) {
  EXPECT_EQ(Write(0x580, 0), 0u);
  EXPECT_EQ(Read(0x580), 0u) << "off stays off";
  EXPECT_EQ(Write(0x580, 1), 0u);
  EXPECT_EQ(Read(0x580), 3u) << "switch-on requested";
  EXPECT_EQ(Write(0x580, 0), 0u);
  EXPECT_EQ(Read(0x580), 1u) << "switch-off requested";
}

TEST_F(ClassicProperties, TheDebugToolsSplitPhaseDetectionRequestAsTheProperty) {
  SpecialFn(kFilterName, 2, 0, 0, 0);
  EXPECT_EQ(Read(0x580), 0u) << "off stays off";
  SpecialFn(kFilterName, 2, 1, 0, 0);
  EXPECT_EQ(Read(0x580), 3u) << "switch-on requested";
  SpecialFn(kFilterName, 2, 0, 0, 0);
  EXPECT_EQ(Read(0x580), 1u) << "switch-off requested";
}

TEST_F(ClassicProperties, TheSectionSwitchTogglesAndReportsItsSection) {
  constexpr uint32_t kFocusHistory = 43;
  EXPECT_EQ(Read(0x502), 1u) << "section 0 is on from the start";
  EXPECT_EQ(Read(0x502, kFocusHistory), 0u);
  EXPECT_EQ(Write(0x502, kFocusHistory), 0u);
  EXPECT_EQ(Read(0x502, kFocusHistory), 1u);
  EXPECT_EQ(Write(0x502, kFocusHistory), 0u);
  EXPECT_EQ(Read(0x502, kFocusHistory), 0u) << "twice leaves it as it was";
  EXPECT_EQ(Write(0x502, 62), 0u);
  EXPECT_EQ(Read(0x502, 62), 0u) << "ids from 62 on do nothing";
}

TEST_F(ClassicProperties, ABusWithoutAControllerIsRefusedAndTheOldOneKept) {
  ASSERT_EQ(Step("qpsens"), 0u);
  ASSERT_EQ(Step("qpbus", kFrontSensorBus), 0u);
  ASSERT_EQ(Step("qpwhich"), kFrontSensorBus);
  // Board 174 has buses 0 to 3; 9 has no controller.
  EXPECT_EQ(Write(0x599, 9), 0u);
  EXPECT_EQ(Step("qpwhich"), kFrontSensorBus) << log();
  EXPECT_EQ(Read(0x599), 0u) << "the refused selection is not stored";
  // A bus with a controller is taken.
  EXPECT_EQ(Write(0x599, 0), 0u);
  EXPECT_EQ(Step("qpwhich"), 0u);
}

TEST_F(ClassicProperties, WithoutASensorTheBusSelectionDoesNothing) {
  ASSERT_EQ(Step("qpbus", kFrontSensorBus), 0u);
  EXPECT_EQ(Write(0x599, 0), 0u);
  EXPECT_EQ(Step("qpwhich"), kFrontSensorBus);
}

TEST_F(ClassicProperties, RemovingTheProjectorDriverStopsTheProjectorFirst) {
  ASSERT_EQ(Step("qpsens"), 0u);
  ASSERT_EQ(Step("qpstrb"), 0u);
  ASSERT_EQ(Step("qpprjon"), 3u) << "running, with its timer";
  EXPECT_EQ(Write(0x5A1, 1u << 2), 0u);
  EXPECT_EQ(Attached(kDeviceStrobe), 0u) << "the driver is gone";
  EXPECT_EQ(Step("qpprj"), 0u) << "stopped, its timer returned, before the driver went";
  EXPECT_EQ(Read(0x5A1), 4u) << "the options word keeps what was written";
}

TEST_F(ClassicProperties, TheOptionsWordAloneKeepsTheDriver) {
  ASSERT_EQ(Step("qpstrb"), 0u);
  EXPECT_EQ(Write(0x5A1, 1), 0u);
  EXPECT_EQ(Attached(kDeviceStrobe), 1u);
}

TEST_F(ClassicProperties, TheProjectorGuardPropertyPassesTheDriversGuardWord) {
  EXPECT_EQ(Write(0x10D, 0), 0u) << "without a projector: nothing";
  ASSERT_EQ(Step("qpstrb"), 0u);
  EXPECT_EQ(Read(0x10D), 0u) << "a read does not call the driver";
  EXPECT_EQ(Write(0x10D, 0), 0u);
  EXPECT_EQ(Step("qrsbcnt", static_cast<uint64_t>(StrobeDouble::Count::kGuardedCalls)), 1u);
  EXPECT_EQ(Step("qrsbcnt", static_cast<uint64_t>(StrobeDouble::Count::kRefusedCalls)), 0u);
}

TEST_F(ClassicProperties, TheDebugToolSwitchesThePresenceScannerWindowInTheProjectorsWords) {
  constexpr uint32_t kScannerOff = (1u << 16) | (1u << 17);
  constexpr uint32_t kWindowValue = 1u << 28;
  constexpr uint32_t kProjectorFlags = 7u << 28;
  const uint64_t debugBefore = Step("qpword", 0);
  const uint64_t windowBefore = Step("qpword", 1);
  SpecialFn(kFilterName, 0, 0x20180118, board::kSpecialFnConfirmation, 0x55);
  EXPECT_EQ(Step("qpword", 0), debugBefore | kScannerOff | kWindowValue) << log();
  EXPECT_EQ(Step("qpword", 1), windowBefore | kProjectorFlags);
  EXPECT_EQ(Step("qpword", 2), 0u) << "the capture debug word is not the projector's";
  EXPECT_TRUE(Logged("qpCapture: disable brevant window")) << log();
  // Without the confirmation the window is enabled again: bits 16, 17 and 28-30 clear.
  SpecialFn(kFilterName, 0, 0x20180118, board::kSpecialFnConfirmation ^ 1, 0);
  EXPECT_EQ(Step("qpword", 0), (debugBefore | kWindowValue) & ~uint64_t{kScannerOff});
  EXPECT_EQ(Step("qpword", 1), windowBefore & ~uint64_t{kProjectorFlags});
  EXPECT_TRUE(Logged("qpCapture: enable brevant window"));
}

TEST_F(ClassicProperties, TheSecureBootSequenceIsHandedOnOnlyFromTheHostWindow) {
  constexpr uint64_t kRefused = 0xFFFFFFFE;  // -2
  ASSERT_EQ(Step("qpsens"), 0u);
  const uint32_t sequence = host_memory().Allocate(64);
  EXPECT_EQ(Step("qpboot", sequence, 64), 0u) << log();
  EXPECT_EQ(log().find("script parameters invalid"), std::string::npos);
  struct Case {
    uint64_t address;
    uint64_t length;
    const char* text;
  };
  const Case cases[] = {
      {0, 64, "CmdSensorSecureBootSeqSet ERROR: ch 4, script parameters invalid 0 64\n"},
      {sequence, 0, nullptr},
      // A range that wraps past the end of the 32-bit space, and one outside the host window.
      {0xFFFFFFF0, 0x20, "script parameters invalid fffffff0 32\n"},
      {0x10, 64, "script parameters invalid 10 64\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("qpboot", c.address, c.length), kRefused) << std::hex << c.address;
    if (c.text != nullptr) EXPECT_TRUE(Logged(c.text)) << log();
  }
}

TEST_F(ClassicProperties, TheStatusPrintGivesItsLinesInOrder) {
  ASSERT_EQ(Step("qpsens"), 0u);
  ASSERT_EQ(Write(0x502, 43), 0u);
  const std::string info = debug.Info(kFilterName);
  const char* const lines[] = {
      "  Channel = 4 SIF ",
      " frameSkippingInterval 0\n",
      "  Pending Updates = AE 0+0\n",
      "  Delayed Updates = AF 0\n",
      "  missedArmCount = 0\n",
      "  Current configuration index = ",
      "  Output frames = ",
      ", droppedFrames = 0\n",
      "  lastAEUpdateRequest = 0x",
      "  Config = w(",
      "  lscCounter 0, lscPending 0\n",
      "  ltmCounter 0\n",
      "  currSettingHRLTM ",
      "  Meta data section 0 enabled.\n",
      "  Meta data section 43 enabled.\n",
      "  I2C = ",
      "  LPDP = ",
      "  MIPI driver = ",
      "  Sensor controller = ",
      "  DMA out = ",
      "  Image sensor = ",
      "[qpSensor]\n",
      "  Auto Focus = ",
      "  Strobe = ",
  };
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = info.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << info;
    at = found;
  }
}

TEST_F(ClassicProperties, UnlistedDebugFunctionsAnswerZeroAndChangeNothing) {
  const uint64_t debugBefore = Step("qpword", 0);
  SpecialFn(kFilterName, 0, 0x12345678, board::kSpecialFnConfirmation, 1);
  SpecialFn(kFilterName, 3, 0, 0, 0);
  SpecialFn(kFilterName, 0x77, 1, 2, 3);
  EXPECT_EQ(Step("qpword", 0), debugBefore);
  EXPECT_EQ(Step("qpsfn", 0x12345678, 0, 0), 0u);
}

}  // namespace
}  // namespace classic_test
