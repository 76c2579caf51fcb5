// The classic image's projector control over the real face-depth projector driver and its chip
// model, in place of the driver's double: the pattern the control plays (the chip's current codes
// and its emission on each played frame), the pulse limit (now the driver's own count from the
// mode's pulse width and outputs and the frame rate), and the host's script. Expected values are
// the chip model's registers and closed forms worked out here.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/q6isp_classic/qj_steps.h"
#include "rig/devices/camera/strobes/dastro_chip.h"

namespace classic_test {
namespace {

using namespace projector_steps;
using rig::camera::DastroChip;

/// The front camera's bus, where the projector chip is placed.
constexpr uint64_t kBus = 2;
constexpr uint32_t kDotCurrent = 700, kDotWidth = 900, kFloodCurrent = 450, kFloodPulse = 1'400;
constexpr uint64_t kDotCurrents = uint64_t{kDotCurrent} | uint64_t{kDotCurrent} << 16;
constexpr uint64_t kDotWidths = uint64_t{kDotWidth} | uint64_t{kDotWidth} << 16;
constexpr uint64_t kFloodCurrents = uint64_t{kFloodCurrent} << 32;
constexpr uint64_t kFloodWidths = uint64_t{kFloodPulse} << 32;
/// The stand-in's frame rate (8.8).
constexpr uint32_t kFrameRate = 15'344;

/// The chip's codes: dot outputs the nearest 9.86 mA step, the flood (mA + 87.118) / 8.297.
constexpr uint8_t kDotCode = (kDotCurrent * 1000 + 4930) / 9860;
constexpr uint8_t kFloodCode = (kFloodCurrent * 1000 + 87118) / 8297;
static_assert(kDotCode == 0x47 && kFloodCode == 0x40);

/// The pulses a frame may give: q = 77,205,544,554,455 / (width × rate × weight), then
/// (rate × (q / 1000)^(4/3) + 128) / 256; weight 3914 for both dot outputs, 439 for the flood.
uint32_t PulseLimit(uint32_t width, uint32_t weight) {
  const uint64_t q = 77'205'544'554'455ull / (uint64_t{width} * kFrameRate * weight);
  const double f = std::pow(static_cast<double>(static_cast<float>(q)) / 1000.0, 4.0 / 3.0);
  return static_cast<uint32_t>((kFrameRate * f + 128.0) / 256.0);
}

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

class DastroProjector : public ClassicScenario {
 protected:
  DastroProjector() { camera.i2c_bus(kBus).Attach(DastroChip::kAddress, dastro); }
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("pjnew", kBus, kFrontRgbChannel), 0x1B6u) << log();
    ASSERT_EQ(Step("qjnew"), 0u) << log();
  }
  void TearDown() override {
    (void)Step("pjdel");
    ClassicScenario::TearDown();
  }
  uint64_t Get(ControlWord w) { return Step("qjget", static_cast<uint64_t>(w)); }
  uint64_t Get(HostWord w) { return Step("qjget", static_cast<uint64_t>(w)); }
  uint64_t Frame(uint64_t n, FrameField f) { return Step("qjfrm", n, static_cast<uint64_t>(f)); }
  size_t Count(const std::string& text) {
    size_t n = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) ++n;
    return n;
  }
  /// Flood once, dot three times; powered on and started.
  void PlayFloodAndThreeDots() {
    ASSERT_EQ(Step("qjrow", 0, kDotCurrents, kDotWidths), 0u);
    ASSERT_EQ(Step("qjrow", 1, kFloodCurrents, kFloodWidths), 0u);
    ASSERT_EQ(Step("qjseq", Slots({1, 0}), Counts({1, 3})), 4u);
    ASSERT_EQ(Step("qjset", static_cast<uint64_t>(HostWord::kStreaming), 1), 0u);
    Step("qjpon");
    ASSERT_EQ(Step("qjstart"), 0u) << log();
  }
  /// Plays one frame and lets the chip's frame clock tick once: whether it emitted, and with
  /// which codes (IOUT0 | IOUT1 << 8 | IOUT2 << 16).
  struct Played {
    bool emitted;
    uint32_t codes;
  };
  Played PlayOne() {
    Step("qjplay", 1);
    const size_t before = dastro.fired_frames().size();
    dastro.Frame();
    if (dastro.fired_frames().size() == before) return {false, 0};
    const auto& f = dastro.fired_frames().back();
    return {true, f.iout0 | uint32_t{f.iout1} << 8 | uint32_t{f.iout2} << 16};
  }
  static constexpr uint32_t kDot = kDotCode | kDotCode << 8 | 10u << 16;
  static constexpr uint32_t kFlood = uint32_t{kFloodCode} << 16;

  DastroChip dastro{board};
};

TEST_F(DastroProjector, ThePatternPlaysOnTheChipFrameByFrame) {
  PlayFloodAndThreeDots();
  const uint32_t order[] = {kFlood, kDot, kDot, kDot};
  for (uint64_t f = 0; f < 8; ++f) {
    const Played played = PlayOne();
    EXPECT_TRUE(played.emitted) << f;
    EXPECT_EQ(played.codes, order[f % 4]) << f;
    EXPECT_EQ(Frame(f, FrameField::kPulseWidth), f % 4 == 0 ? kFloodPulse : kDotWidth) << f;
    EXPECT_EQ(Frame(f, FrameField::kFired), 1u) << f;
  }
  EXPECT_TRUE(dastro.armed());
  EXPECT_EQ(dastro.Register(0x49), 0x03) << "both dot outputs at the last frame";
}

TEST_F(DastroProjector, ThePulseLimitIsTheDriversCountForTheFramesMode) {
  const uint32_t dotLimit = PulseLimit(kDotWidth, 3914);
  const uint32_t floodLimit = PulseLimit(kFloodPulse, 439);
  ASSERT_LT(dotLimit, floodLimit);
  PlayFloodAndThreeDots();
  ASSERT_TRUE(PlayOne().emitted);
  Step("qjpde", 1u << 16, 7);
  EXPECT_EQ(Count("FrontRGB: Object too close (no depth) detected #"), 1u) << log();
  // Frame 1 + k is the k-th counted frame. A frame's safety check sees the mode the driver fired
  // last, the previous frame's: the first frame with k at the dot limit after a dot frame
  // switches the projector off (flood frames every fourth, from frame 1).
  uint64_t switchOff = dotLimit + 1;
  while ((switchOff - 1) % 4 == 1) ++switchOff;
  for (uint64_t frame = 2; frame < switchOff; ++frame) {
    ASSERT_TRUE(PlayOne().emitted) << frame;
  }
  EXPECT_EQ(Count("Pulses exceed limit. Projector Off. {"), 0u);
  EXPECT_EQ(Get(ControlWord::kSafetyState), 1u) << "counting";
  (void)PlayOne();
  EXPECT_EQ(Count("Pulses exceed limit. Projector Off. {" + std::to_string(dotLimit) + " " +
                  std::to_string(dotLimit) + ","),
            1u)
      << log();
  EXPECT_EQ(Get(ControlWord::kSafetyState), 3u);
  EXPECT_EQ(Step("pjheld", 1), 1u) << "the driver's protection mode";
  EXPECT_FALSE(PlayOne().emitted) << "held off: the driver's throttle switches the mode off";
  EXPECT_FALSE(PlayOne().emitted);
  Step("qjpde", 0, 0);
  EXPECT_EQ(Count("FrontRGB: Object too close (no depth) cleared. md 0\n"), 1u) << log();
  (void)PlayOne();
  EXPECT_EQ(Count("Pulses resumed. Projector Back On. "), 1u) << log();
  EXPECT_EQ(Step("pjheld", 1), 0u);
  EXPECT_TRUE(PlayOne().emitted);
  EXPECT_EQ(Step("qjqry", 0), 0u) << "state";
  EXPECT_EQ(Step("qjqry", 1), 1u) << "one switch-off";
  EXPECT_EQ(Step("qjqry", 2), switchOff - 1 + 2) << "the frame starts that saw the object";
}

TEST_F(DastroProjector, TheHostsScriptLoopPlaysOnTheChip) {
  PlayFloodAndThreeDots();
  ASSERT_TRUE(PlayOne().emitted);  // the next is a dot
  const std::string text = "240 0\n1 700 700 0 0 900\n241 2\n2 0 0 450 0 1400\n";
  const uint32_t address = host_memory().Allocate(text.size());
  host_memory().WriteBytes(address, std::as_bytes(std::span(text.data(), text.size())));
  ASSERT_EQ(Step("qjscr", address, text.size()), 0u) << log();
  Step("qjscen");
  ASSERT_EQ(Get(ControlWord::kTableLength), 3u);
  std::vector<uint32_t> expected = {kDot};  // the frame being played, once more
  for (int pass = 0; pass < 10; ++pass) expected.insert(expected.end(), {kDot, kDot, kFlood});
  expected.resize(30);
  std::vector<uint32_t> played;
  for (int frame = 0; frame < 30; ++frame) {
    const Played p = PlayOne();
    EXPECT_TRUE(p.emitted) << frame;
    played.push_back(p.codes);
  }
  EXPECT_EQ(played, expected);
}

}  // namespace
}  // namespace classic_test
