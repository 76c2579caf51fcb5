// The face-depth projector's control in the classic image, over a stand-in of its capture filter
// and the driver's double: the mode table and its placeholders, the control table a sequence
// builds, what each frame plays and fires, table switches, host scripts, the pulse limit, the
// error filter and section 28. Expected values come from the module's board file and the
// driver double's record.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_board.h"
#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/q6isp_classic/qj_steps.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"

namespace classic_test {
namespace {

using namespace projector_steps;
namespace spec = board::projector_spec;

constexpr uint32_t kNotSet = 0xFFFFFFFF;
/// The module's words (board file).
constexpr uint32_t kMaxCurrent1 = spec::kWordsOfModule[1];
constexpr uint32_t kMaxCurrent3 = spec::kWordsOfModule[3];
constexpr uint32_t kCalCurrent1 = spec::kWordsOfModule[6];
constexpr uint32_t kCalCurrent3 = spec::kWordsOfModule[8];
constexpr uint32_t kFloodWidth = spec::kWordsOfModule[spec::kFloodPulseWidth];
/// Scenario 7's modes: a dot (channels 1 and 2) and a flood (channel 3).
constexpr uint32_t kDotCurrent = 700, kDotWidth = 900, kFloodCurrent = 450, kFloodPulse = 1'400;
constexpr uint64_t kDotCurrents = uint64_t{kDotCurrent} | uint64_t{kDotCurrent} << 16;
constexpr uint64_t kDotWidths = uint64_t{kDotWidth} | uint64_t{kDotWidth} << 16;
constexpr uint64_t kFloodCurrents = uint64_t{kFloodCurrent} << 32;
constexpr uint64_t kFloodWidths = uint64_t{kFloodPulse} << 32;
constexpr uint32_t kTableLoopEnd = 0xA000;

/// Slots for "qjseq": mode indices and counts, byte k for slot k; 0xFF ends.
constexpr uint64_t Slots(std::initializer_list<uint64_t> values) {
  uint64_t packed = ~uint64_t{0};
  unsigned k = 0;
  for (uint64_t v : values) {
    packed &= ~(uint64_t{0xFF} << (8 * k));
    packed |= v << (8 * k++);
  }
  return packed;
}
constexpr uint64_t Counts(std::initializer_list<uint64_t> values) {
  uint64_t packed = 0;
  unsigned k = 0;
  for (uint64_t v : values) packed |= v << (8 * k++);
  return packed;
}

class ProjectorControl : public ClassicScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("qjnew"), 0u) << log();
  }

  uint64_t Get(HostWord w) { return Step("qjget", static_cast<uint64_t>(w)); }
  uint64_t Get(ControlWord w) { return Step("qjget", static_cast<uint64_t>(w)); }
  void Set(HostWord w, uint64_t v) { ASSERT_EQ(Step("qjset", static_cast<uint64_t>(w), v), 0u); }
  uint64_t Mode(uint64_t index, EntryField f, uint64_t word = 0) {
    return Step("qjmode", index, static_cast<uint64_t>(f) + word);
  }
  uint64_t Entry(uint64_t n, EntryField f) { return Step("qjent", n, static_cast<uint64_t>(f)); }
  uint64_t Frame(uint64_t n, FrameField f) { return Step("qjfrm", n, static_cast<uint64_t>(f)); }
  uint64_t Section(uint64_t offset, uint64_t width) { return Step("qjsec", offset, width); }
  size_t Count(const std::string& text) {
    size_t n = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) ++n;
    return n;
  }

  /// Scenario 7's modes: entry 0 the dot, entry 1 the flood.
  void LoadDotAndFlood() {
    ASSERT_EQ(Step("qjrow", 0, kDotCurrents, kDotWidths), 0u);
    ASSERT_EQ(Step("qjrow", 1, kFloodCurrents, kFloodWidths), 0u);
  }
  /// Flood once, dot three times; powered on and started.
  void PlayFloodAndThreeDots() {
    LoadDotAndFlood();
    ASSERT_EQ(Step("qjseq", Slots({1, 0}), Counts({1, 3})), 4u);
    Set(HostWord::kStreaming, 1);
    Step("qjpon");
    ASSERT_EQ(Step("qjstart"), 0u);
  }
  /// The pulse widths that frames [first, first + n) played.
  std::vector<uint64_t> PlayedWidths(uint64_t first, uint64_t n) {
    std::vector<uint64_t> widths;
    for (uint64_t f = first; f < first + n; ++f)
      widths.push_back(Frame(f, FrameField::kPulseWidth));
    return widths;
  }
  /// Writes `text` into host memory; its address.
  uint32_t HostText(const std::string& text) {
    const uint32_t address = host_memory().Allocate(text.size());
    host_memory().WriteBytes(address, std::as_bytes(std::span(text.data(), text.size())));
    return address;
  }
};

TEST_F(ProjectorControl, PlaceholdersTakeTheModulesValues) {
  struct Case {
    uint64_t word;  ///< Channel word: 3 × channel + {0 current, 1 timing, 2 width}.
    uint32_t value;
    uint32_t stored;
  };
  const Case cases[] = {
      {0, 0xCAFE, kMaxCurrent1},
      {0, 0xCA1B, kCalCurrent1},
      {6, 0xCAFE, kMaxCurrent3},
      {6, 0xCA1B, kCalCurrent3},
      {8, 0xCA1B, kFloodWidth},
      {8, 0xCA1C, kFloodWidth / 2},
      {2, 0xCA1B, 0},
      {2, 0xCA1C, 0},
      {14, 0xCA1C, 0},
      {1, 0xCAFE, 0xCAFE},  // timing words keep what they are given
  };
  for (const Case& c : cases) {
    Step("qjlut", 5, c.word, c.value);
    EXPECT_EQ(Mode(5, EntryField::kChannelWord, c.word), c.stored) << c.word << " " << c.value;
  }
  // The entry's pulse width follows the module's value, not the placeholder's number.
  Step("qjlut", 6, 8, 0xCA1B);
  EXPECT_EQ(Mode(6, EntryField::kPulseWidth), kFloodWidth);
}

TEST_F(ProjectorControl, ARequestOfUnsetWordsChangesOnlyPulseWidthAndControl) {
  const uint64_t current = Mode(2, EntryField::kChannelWord, 0);
  Step("qjlut", 2, 0, kNotSet);
  EXPECT_EQ(Mode(2, EntryField::kChannelWord, 0), current);
  EXPECT_EQ(Mode(2, EntryField::kPulseWidth), 0u) << "no channel pulse width in the request";
  EXPECT_EQ(Mode(2, EntryField::kFlags) & 0x10, 0x10u);
}

TEST_F(ProjectorControl, AnIndexAbove63IsRefusedWithItsLine) {
  const uint64_t before = Mode(0, EntryField::kChannelWord, 0);
  Step("qjlut", 64, 0, 1);
  EXPECT_EQ(Count("FrontRGB: Invalid projector mode index 64\n"), 1u) << log();
  EXPECT_EQ(Mode(0, EntryField::kChannelWord, 0), before);
}

TEST_F(ProjectorControl, FillersComeBeforeEveryProjectorFrame) {
  LoadDotAndFlood();
  ASSERT_EQ(Step("qjfill", 2), 0u);
  ASSERT_EQ(Step("qjseq", Slots({0, 1}), Counts({3, 1})), 12u);
  for (uint64_t n = 0; n < 12; ++n) {
    const bool filler = n % 3 != 2;
    EXPECT_EQ((Entry(n, EntryField::kFlags) & 2) != 0, filler) << n;
    EXPECT_EQ(Entry(n, EntryField::kNumber), filler ? n % 3 : n / 3 % 3) << n;
  }
  EXPECT_EQ(Entry(11, EntryField::kPulseWidth), kFloodPulse);
  EXPECT_EQ(Entry(2, EntryField::kControlWord), 0x10000000u);
  EXPECT_EQ(Entry(2, EntryField::kModeWord2), kDotWidth);
}

TEST_F(ProjectorControl, FrameDoneMarksFillersAndTheFiredModesDepthCode) {
  LoadDotAndFlood();
  ASSERT_EQ(Step("qjfill", 1), 0u);
  ASSERT_EQ(Step("qjseq", Slots({1}), Counts({1})), 2u);  // a filler, then the flood
  Set(HostWord::kStreaming, 1);
  Step("qjpon");
  ASSERT_EQ(Step("qjstart"), 0u);
  ASSERT_EQ(Step("qjplay", 1), 1u);
  // The strobe flag is the driver's answer in a byte: 1 for a dot, 0x1000 (0 in the byte) for a
  // flood.
  EXPECT_EQ(Step("qjfdm"), (uint64_t{1} << 32) | (uint64_t{1} << 31) | 1u)
      << "a filler, fired with the dot's code";
  ASSERT_EQ(Step("qjplay", 1), 2u);
  EXPECT_EQ(Step("qjfdm"), 0x1000u) << "the flood";
}

TEST_F(ProjectorControl, AShorterSequenceEndsWhereItsListEnds) {
  LoadDotAndFlood();
  ASSERT_EQ(Step("qjseq", Slots({0, 1, 0}), Counts({1, 1, 1})), 3u);
  EXPECT_EQ(Step("qjseq", Slots({1}), Counts({2})), 2u);
}

TEST_F(ProjectorControl, FramesPlayInOrderAndTheSensorFollowsOneFrameAhead) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 8), 8u);
  const std::vector<uint64_t> order = {kFloodPulse, kDotWidth, kDotWidth, kDotWidth};
  for (uint64_t f = 0; f < 8; ++f) {
    EXPECT_EQ(Frame(f, FrameField::kPulseWidth), order[f % 4]) << f;
    EXPECT_EQ(Frame(f, FrameField::kFired), 1u) << f;
    EXPECT_EQ(Frame(f, FrameField::kModeWord2), order[f % 4]) << f;
    // After a frame the sensor already runs the next frame's pulse.
    EXPECT_EQ(Frame(f, FrameField::kExposureNow), order[(f + 1) % 4]) << f;
  }
  EXPECT_EQ(Frame(0, FrameField::kCurrent3), kFloodCurrent);
  EXPECT_EQ(Frame(1, FrameField::kCurrent1), kDotCurrent);
  // Start programs the first entry, and each fired frame programs its mode once more.
  EXPECT_EQ(Frame(7, FrameField::kModeCalls), 1u + 8u);
}

TEST_F(ProjectorControl, SectionTwentyEightTellsFloodFromDot) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 1), 1u);
  EXPECT_EQ(Section(0, 2), 0x100Au);
  EXPECT_EQ(Section(2, 2), 1u) << "the entry fired";
  EXPECT_EQ(Section(4, 2), 3u) << "a flood";
  EXPECT_EQ(Section(6, 2), 0u);
  EXPECT_EQ(Section(12, 4), kFloodPulse);
  EXPECT_EQ(Section(24, 4), kFloodCurrent);
  EXPECT_EQ(Section(48, 4), 25u * 32u) << "the double's 25 °C with 5 fraction bits";
  EXPECT_EQ(Section(68, 2), 0u);
  ASSERT_EQ(Step("qjplay", 1), 2u);
  EXPECT_EQ(Section(4, 2), 1u) << "a dot";
  EXPECT_EQ(Section(12, 4), kDotWidth);
  EXPECT_EQ(Section(16, 4), kDotCurrent);
  EXPECT_EQ(Section(20, 4), kDotCurrent);
}

TEST_F(ProjectorControl, WithoutAnExposureTheEntryFiresWithItsOwnPulse) {
  LoadDotAndFlood();
  ASSERT_EQ(Step("qjseq", Slots({0}), Counts({1})), 1u);
  Step("qjpon");  // armed, not started: the filter's exposure is still unset
  ASSERT_EQ(Get(HostWord::kCurrentExposure), kNotSet);
  ASSERT_EQ(Step("qjplay", 1), 1u);
  EXPECT_EQ(Frame(0, FrameField::kFired), 1u);
  EXPECT_EQ(Frame(0, FrameField::kModeWord2), kDotWidth) << "never the unset word";
}

TEST_F(ProjectorControl, TheFirstTableOfAStreamStartsWithOneDarkFrame) {
  LoadDotAndFlood();
  Set(HostWord::kFrameCount, 5);
  Set(HostWord::kFrameExposure, 2'000);  // longer than the dot's pulse
  Set(HostWord::kStreaming, 1);
  Step("qjpon");
  ASSERT_EQ(Step("qjseq", Slots({0}), Counts({2})), 2u);
  ASSERT_EQ(Step("qjplay", 2), 2u);
  EXPECT_EQ(Frame(0, FrameField::kCurrent1), 0u) << "dark";
  EXPECT_EQ(Frame(1, FrameField::kCurrent1), kDotCurrent);
}

TEST_F(ProjectorControl, ANewTablePlaysTheNextFrameOnceMoreThenStartsOver) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 2), 2u);  // flood, dot: the next is a dot
  ASSERT_EQ(Step("qjseq", Slots({1}), Counts({2})), 2u);
  ASSERT_EQ(Step("qjplay", 4), 6u);
  EXPECT_EQ(PlayedWidths(2, 4),
            (std::vector<uint64_t>{kDotWidth, kFloodPulse, kFloodPulse, kFloodPulse}));
}

TEST_F(ProjectorControl, AScriptLoopRunsItsCountOnEveryPass) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 1), 1u);  // the next is a dot
  const std::string text = "240 0\n1 700 700 0 0 900\n241 2\n2 0 0 450 0 1400\n";
  ASSERT_EQ(Step("qjscr", HostText(text), text.size()), 0u) << log();
  Step("qjscen");
  ASSERT_EQ(Get(ControlWord::kTableLength), 3u);
  EXPECT_EQ(Entry(1, EntryField::kControlWord), kTableLoopEnd);
  EXPECT_EQ(Entry(1, EntryField::kRepeat), 2u);
  EXPECT_EQ(Entry(2, EntryField::kPulseWidth), kFloodPulse);
  ASSERT_EQ(Step("qjplay", 30), 31u);
  std::vector<uint64_t> expected = {kDotWidth};  // the frame being played, once more
  for (int pass = 0; pass < 10; ++pass) {
    expected.insert(expected.end(), {kDotWidth, kDotWidth, kFloodPulse});
  }
  expected.resize(30);
  EXPECT_EQ(PlayedWidths(1, 30), expected);
}

TEST_F(ProjectorControl, ALoopEndingAtTheFirstEntryIsLeftWhenPlayComesBack) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 1), 1u);  // the next is a dot
  // A loop without a body: its end is entry 0, where play returns after each pass.
  const std::string text = "240 0\n241 2\n1 700 700 0 0 900\n";
  ASSERT_EQ(Step("qjscr", HostText(text), text.size()), 0u) << log();
  Step("qjscen");
  ASSERT_EQ(Get(ControlWord::kTableLength), 2u);
  ASSERT_EQ(Entry(0, EntryField::kControlWord), kTableLoopEnd);
  ASSERT_EQ(Step("qjplay", 6), 7u);
  EXPECT_EQ(PlayedWidths(1, 6), std::vector<uint64_t>(6, kDotWidth)) << "no frame of the loop mark";
}

TEST_F(ProjectorControl, AScriptWithZeroBytesLoadsNoMoreLinesThanItEnds) {
  PlayFloodAndThreeDots();
  // One line end, so room for two lines; the zero bytes inside the first must not start more.
  std::string text;
  for (int n = 0; n < 8; ++n) text += std::string("1 700 700 0 0 900") + '\0';
  text += '\n';
  ASSERT_EQ(Step("qjscr", HostText(text), text.size()), 0u) << log();
  Step("qjscen");
  EXPECT_EQ(Get(ControlWord::kTableLength), 2u);
  EXPECT_EQ(Entry(1, EntryField::kPulseWidth), kDotWidth);
}

TEST_F(ProjectorControl, TheFillerByteAloneWaitsForTheNextBuild) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjfill", 1, 1), 0u);  // property 0x5A4
  EXPECT_EQ(Get(ControlWord::kFillerCount), 1u);
  EXPECT_EQ(Get(ControlWord::kTableLength), 4u) << "the table playing stays";
  ASSERT_EQ(Step("qjfill", 2), 0u);  // property 0x509 rebuilds with the new count
  EXPECT_EQ(Get(ControlWord::kTableLength), 12u);
}

TEST_F(ProjectorControl, AScriptOutsideTheHostWindowIsRefusedUnread) {
  PlayFloodAndThreeDots();
  const std::string text = "1 700 700 0 0 900\n";
  const uint32_t address = HostText(text);
  struct Case {
    uint64_t address;
    uint64_t length;
  };
  // Outside host memory; a length that runs past it (and past 2^32 with the parse space); none.
  for (const Case& c : {Case{0x10, text.size()}, Case{address, 0xFFFFFFFF}, Case{address, 0},
                        Case{0, text.size()}}) {
    EXPECT_EQ(Step("qjscr", c.address, c.length), 0xFFFFFFFBu) << c.address << " " << c.length;
  }
  Step("qjscen");
  EXPECT_EQ(Get(ControlWord::kTableLength), 4u) << "the table stays";
}

TEST_F(ProjectorControl, ATableWithoutMemoryKeepsTheOldOne) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjfill", 255), 0u);
  ASSERT_EQ(Get(ControlWord::kTableLength), 4u * 256u) << "255 fillers before each frame";
  // 8 slots of 65,535 frames with their fillers: 134,215,680 entries, 12 GB.
  EXPECT_EQ(Step("qjseq", Slots({0, 0, 0, 0, 0, 0, 0, 0}), 0, 65'535), 4u * 256u);
  EXPECT_EQ(Count("FrontRGB: no memory for a projector table of 134215680 entries\n"), 1u) << log();
  EXPECT_EQ(Get(ControlWord::kHasTable), 1u);
}

TEST_F(ProjectorControl, TheTestScriptSetsRateAndGain) {
  const std::string text = "#!framelength\n0 7680 0 256\n";
  ASSERT_EQ(Step("qjscr", HostText(text), text.size()), 0u);
  EXPECT_EQ(Count("FrontRGB misc script.\n"), 1u);
  Step("qjtms", 1);
  EXPECT_EQ(Get(HostWord::kPendingFrameRate), 7'680u);
  EXPECT_EQ(Get(HostWord::kAnalogGain), 256u);
  Step("qjtms", 0);
  EXPECT_EQ(Get(HostWord::kFrameRate), 7'680u) << "30 frames a second, within the mode's 60";
  EXPECT_EQ(Get(HostWord::kPendingFrameRate), 0u);
  EXPECT_EQ(Get(HostWord::kGainUpdates), 1u);
  EXPECT_EQ(Get(HostWord::kFrameLength), 1'264u);
}

TEST_F(ProjectorControl, PowerOffSwitchesOffAtTheNextFrameCheck) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qjplay", 1), 1u);
  Step("qjpoff");
  EXPECT_EQ(Get(ControlWord::kRunState), 4u);
  EXPECT_EQ(Get(ControlWord::kArmed), 1u) << "not at once";
  ASSERT_EQ(Step("qjplay", 1), 2u);
  EXPECT_EQ(Get(ControlWord::kRunState), 1u);
  EXPECT_EQ(Get(ControlWord::kArmed), 0u);
  EXPECT_EQ(Frame(1, FrameField::kFired), 0u);
}

TEST_F(ProjectorControl, ThePulseLimitHoldsTheProjectorOffUntilTheObjectGoes) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Step("qrsblim", 4), 0u);
  ASSERT_EQ(Step("qjplay", 1), 1u);
  Step("qjpde", 1u << 16, 7);
  EXPECT_EQ(Count("FrontRGB: Object too close (no depth) detected #"), 1u) << log();
  ASSERT_EQ(Step("qjplay", 3), 4u);
  EXPECT_EQ(Get(ControlWord::kSafetyState), 1u) << "counting";
  EXPECT_EQ(Count("Pulses exceed limit. Projector Off. {"), 0u);
  ASSERT_EQ(Step("qjplay", 1), 5u);
  EXPECT_EQ(Count("Pulses exceed limit. Projector Off. {"), 1u) << log();
  EXPECT_EQ(Get(ControlWord::kSafetyState), 3u);
  ASSERT_EQ(Step("qjplay", 2), 7u);  // held off
  EXPECT_NE(Get(HostWord::kFrameErrors) & 0x2000, 0u);
  Step("qjpde", 0, 0);
  EXPECT_EQ(Count("FrontRGB: Object too close (no depth) cleared. md 0\n"), 1u) << log();
  ASSERT_EQ(Step("qjplay", 1), 8u);
  EXPECT_EQ(Count("Pulses resumed. Projector Back On. "), 1u) << log();
  EXPECT_EQ(Step("qjqry", 0), 0u) << "state";
  EXPECT_EQ(Step("qjqry", 1), 1u) << "one switch-off";
  EXPECT_EQ(Step("qjqry", 2), 6u) << "the frame starts that saw the object";
}

TEST_F(ProjectorControl, TheScannerWindowOpensBetweenPulsesAndClosesOnTheTimersSignal) {
  PlayFloodAndThreeDots();
  ASSERT_EQ(Get(ControlWord::kHasTimer), 1u) << "the start takes a projector timer";
  ASSERT_EQ(Step("qjplay", 1), 1u);
  EXPECT_EQ(Get(ControlWord::kWindowPhase), 3u) << "a frame period leaves room for a window";
  // The window's own timer start waits for the always-on link's answer, which this image's link,
  // without an endpoint, refuses; the timer is started as it would be.
  EXPECT_EQ(Get(ControlWord::kTimerRunning), 0u);
  ASSERT_EQ(Step("qjtmr", 2'000), 0u);
  board.RunFor(std::chrono::milliseconds(5));
  EXPECT_NE(Get(ControlWord::kInterruptTime), 0u) << "the callback took the interrupt's time";
  EXPECT_EQ(Get(ControlWord::kTimerRunning), 0u) << "once";
  Step("qjsig");  // the filter's task takes the projector semaphore
  EXPECT_EQ(Get(ControlWord::kWindowPhase), 2u) << "closing";
  Step("qjstop", 1);
  EXPECT_EQ(Get(ControlWord::kWindowPhase), 0u);
  EXPECT_EQ(Get(ControlWord::kHasTimer), 0u) << "returned at the stop";
}

TEST_F(ProjectorControl, OverCurrentTrackingCountsErrorsOverFrames) {
  PlayFloodAndThreeDots();
  Step("qjerr", 0x7C01);
  EXPECT_EQ(Count("OVERCURRENT ERROR DETECTED! START TRACKING. 01 @ "), 1u) << log();
  Step("qjerr", 0x7C04);  // low bits 0: an error, not an over-current one
  EXPECT_EQ(Get(ControlWord::kOverCurrentErrors), 1u);
  for (int n = 0; n < 3; ++n) Step("qjerr", 0x7C02);
  EXPECT_EQ(Get(ControlWord::kOverCurrentErrors), 4u);
  EXPECT_EQ(Get(ControlWord::kErrorCount), 5u);
  // Frames 6 to 9 pass quietly; the 10th tracked frame with 4 errors is too many.
  for (int n = 0; n < 4; ++n) Step("qjerr", 0);
  EXPECT_EQ(Count("TOO MANY PROJECTOR ERRORS!"), 0u);
  Step("qjerr", 0);
  EXPECT_EQ(Count("TOO MANY PROJECTOR ERRORS! 4 out of 10 @ "), 1u) << log();
  EXPECT_EQ(Count("STREAMING SHUTTING DOWN.\n"), 1u);
  while (Get(ControlWord::kOverCurrentFrames) != 0) Step("qjerr", 0);
  // Cleared once frames reach 11 a error: at the 44th.
  EXPECT_EQ(Count("4 falses over 44 frames. OVERCURRENT TRACKING CLEARED. @ "), 1u) << log();
  EXPECT_NE(Get(HostWord::kFrameErrors) & 0x20, 0u);
}

/// The host's script file reaching the front colour camera's own capture filter: the controller
/// hands the file's size and address to the filter, and the filter's load answers the host.
class ProjectorScriptFile : public ClassicScenario {
 protected:
  static constexpr uint32_t kScriptFile = 17;
  /// Property 0x5A2, the stream-debug word: the reset value and the table traces.
  static constexpr uint32_t kStreamDebug = 0x5A2, kTableTraces = 0x404;

  void SetUp() override {
    Boot();
    q6isp::wire::PrintEnableCommand print{};
    print.enable = 1;
    ASSERT_EQ(client.Call(q6isp::wire::CISP_CMD_PRINT_ENABLE, print).status,
              q6isp::wire::Status::kDone);
    using q6isp::wire::StartStopCommand;
    ASSERT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
              q6isp::wire::Status::kDone)
        << log();
    q6isp::wire::sCIspCmdChProperty debug{};
    debug.property = kStreamDebug;
    debug.value = kTableTraces;
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, Word(), debug).status,
              q6isp::wire::Status::kDone);
  }
  uint32_t Word() const { return rig::CameraClient::ChannelWord(kFrontRgbChannel); }
  q6isp::wire::Status Load(uint32_t address, uint32_t size) {
    q6isp::wire::sCIspCmdChDataFileLoad file{};
    file.fileType = kScriptFile;
    file.address = address;
    file.size = size;
    return Command(q6isp::wire::CISP_CMD_CH_DATA_FILE_LOAD, Word(), file).status;
  }
};

// A file outside the host window is refused by the channel controller before it reaches the
// filter: nothing is read and the table stays the one loaded.
TEST_F(ProjectorScriptFile, TheFilterLoadsTheHostsScriptAndRefusesOneOutsideItsWindow) {
  const std::string text = "240 0\n1 700 700 0 0 900\n241 2\n2 0 0 450 0 1400\n";
  const uint32_t address = host_memory().Allocate(text.size());
  host_memory().WriteBytes(address, std::as_bytes(std::span(text.data(), text.size())));
  ASSERT_EQ(Load(address, static_cast<uint32_t>(text.size())), q6isp::wire::Status::kDone) << log();
  EXPECT_TRUE(Logged("FrontRGB: 3 proj params loaded.\n")) << log();
  EXPECT_TRUE(Logged("#1: a000, 2, 0, 0, 0, 0\n")) << "the loop's end";
  const std::string loaded = "FrontRGB: 3 proj params loaded.\n";
  EXPECT_EQ(Load(0x10, static_cast<uint32_t>(text.size())), q6isp::wire::Status::kFailed);
  const std::string after = log();
  EXPECT_EQ(after.find(loaded, after.find(loaded) + 1), std::string::npos) << "one table loaded";
  EXPECT_EQ(after.find("proj params loaded", after.find(loaded) + loaded.size()),
            std::string::npos);
}

}  // namespace
}  // namespace classic_test
