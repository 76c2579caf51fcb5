// The processing-window and power-control services on the graph image: a rectangle of the back
// end's output mapped to the raw frame and back against the closed form of its windows, and the
// host's PMU base with the power domains against the PMU model.
#include <chrono>
#include <vector>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/common/imageflow/tests/sb_steps.h"
#include "q6isp/service/ROIService/roi_records.h"
#include "q6isp/wire/command.h"

namespace {

using graph_test::sb::DrawOp;
using graph_test::sb::PackRect;
using graph_test::sb::PowerOp;
using q6isp::wire::CISP_CMD_SET_ISP_PMU_BASE;
using q6isp::wire::PmuBaseCommand;
using q6isp::wire::Status;

constexpr uint64_t kRawDomain = 0, kBackEndDomain = 6;
constexpr uint32_t kOn = 0x3FF, kOff = 0x3F0;
/// Bit 0 of bank 0's word 8 is set after every switch-on; the depth engine's domain also writes 1
/// to word 0x1E000 of the third bank.
constexpr uint64_t kPowerUpOffset = 0x8;
constexpr uint64_t kDepthPowerUpOffset = 0x1'E000;

using ServiceWindows = graph_test::GraphScenario;

// Crop 3 (60, 45, 2400, 1800) over size 2 (1200, 900) doubles; crop 2 (20, 10, 3840, 2880) over
// size 1 (2880, 2160) is 4/3 with its origin; then crop 0's (40, 30) and crop 1's (10, 10):
// x = (300 · 2 + 60) · 4/3 + 20 + 40 + 10 = 950, y = (150 · 2 + 45) · 4/3 + 10 + 30 + 10 = 510,
// width 600 · 2 · 4/3 = 1600, height 450 · 2 · 4/3 = 1200.
TEST_F(ServiceWindows, BackEndOutputMapsToTheRawFrameAndBackExactly) {
  Boot();
  ASSERT_EQ(Step("sbwin", 0), 0u);
  const uint64_t raw =
      Step("sbmap", 0, kBackEndDomain | kRawDomain << 8, PackRect(300, 150, 600, 450));
  EXPECT_EQ(raw, PackRect(950, 510, 1600, 1200));
  EXPECT_EQ(Step("sbmap", 0, kRawDomain | kBackEndDomain << 8, raw), PackRect(300, 150, 600, 450));
  // Channel 1 has no windows: everything it maps is zero-sized, and nothing else moved.
  EXPECT_EQ(Step("sbmap", 1, kRawDomain | kBackEndDomain << 8, raw) >> 32, 0u);
}

class PowerControl : public graph_test::GraphScenario {
 protected:
  Status SetBase(uint64_t address) {
    return client.Call(CISP_CMD_SET_ISP_PMU_BASE, PmuBaseCommand{.address = address}).status;
  }
  uint64_t Power(PowerOp op, uint64_t domain, uint64_t flag = 0) {
    return Step("sbpower", static_cast<uint64_t>(op), domain, flag);
  }
};

// A base outside both register windows is logged and ignored with no access; one inside the peer
// window is taken and switches the depth engine's domain off.
TEST_F(PowerControl, TheHostsBaseIsTakenOnlyInsideTheRegisterWindows) {
  Boot();
  EXPECT_EQ(SetBase(0x1000), Status::kFailed);
  EXPECT_EQ(SetBase(0xFFEF'FFF0), Status::kFailed) << "the block would leave the peer window";
  host.AwaitLog("PMU base 0x1000 outside the register windows: ignored\n");
  EXPECT_TRUE(pmu.writes().empty());
  EXPECT_EQ(Power(PowerOp::kValid, 0), 0u);
  EXPECT_EQ(Power(PowerOp::kControl, 3, 1), 0u) << "no base: nothing done";
  // The service checks a base of its own callers too.
  EXPECT_EQ(Power(PowerOp::kBase, 0, 0x2000), 0u);
  host.AwaitLog("PMU base 0x2000 outside the register windows: ignored\n");
  EXPECT_EQ(Power(PowerOp::kValid, 0), 0u);
  EXPECT_TRUE(pmu.writes().empty());

  EXPECT_EQ(SetBase(graph_test::kPmuBase), Status::kDone);
  host.AwaitLog("PowerControlSet: Delay 1ms\n");
  EXPECT_EQ(Power(PowerOp::kValid, 0), 1u);
  EXPECT_EQ(pmu.WritesOf(6), std::vector<uint32_t>{kOff});
  EXPECT_FALSE(pmu.on(6));
  EXPECT_EQ(pmu.writes().size(), 1u);
  for (unsigned d = 0; d < 12; ++d)
    EXPECT_EQ(Power(PowerOp::kStatus, d), d == 6 || d == 7 ? 0u : 1u) << d;

  // A second base replaces the first after its error; the domain is already off.
  EXPECT_EQ(SetBase(graph_test::kPmuBase), Status::kDone);
  host.AwaitLog("PMU address already set 2");
  EXPECT_EQ(pmu.writes().size(), 1u);
}

// F13: a removal from a domain without clients is logged and ignored, so the next registration
// still switches it on; the last removal switches it off; asking for the state it has writes
// nothing.
TEST_F(PowerControl, ClientsSwitchADomainOnceAndAStrayRemovalIsIgnored) {
  Boot();
  ASSERT_EQ(SetBase(graph_test::kPmuBase), Status::kDone);
  ASSERT_EQ(Power(PowerOp::kControl, 4, 0), 1u);
  ASSERT_EQ(pmu.WritesOf(4), std::vector<uint32_t>{kOff});

  EXPECT_EQ(Power(PowerOp::kClient, 4, 0), 1u);
  host.AwaitLog("domain 4 has no client to remove");
  EXPECT_EQ(pmu.WritesOf(4).size(), 1u);
  EXPECT_EQ(Power(PowerOp::kClient, 4, 1), 1u);
  EXPECT_EQ(pmu.WritesOf(4), (std::vector<uint32_t>{kOff, kOn}));
  EXPECT_TRUE(pmu.on(4));
  EXPECT_EQ(camera.banks().bank(0).Peek32(kPowerUpOffset) & 1, 1u);
  EXPECT_EQ(Power(PowerOp::kClient, 4, 1), 1u) << "a second client only counts";
  EXPECT_EQ(Power(PowerOp::kClient, 4, 0), 1u);
  EXPECT_EQ(pmu.WritesOf(4).size(), 2u);
  EXPECT_EQ(Power(PowerOp::kClient, 4, 0), 1u);
  EXPECT_EQ(pmu.WritesOf(4), (std::vector<uint32_t>{kOff, kOn, kOff}));
  EXPECT_FALSE(pmu.on(4));
  EXPECT_EQ(Power(PowerOp::kControl, 4, 0), 1u) << "already off";
  EXPECT_EQ(pmu.WritesOf(4).size(), 3u);
}

TEST_F(PowerControl, TheDepthEngineAndTheWarpEngineDomains) {
  Boot();
  ASSERT_EQ(SetBase(graph_test::kPmuBase), Status::kDone);
  EXPECT_EQ(Power(PowerOp::kControl, 6, 1), 1u);
  EXPECT_EQ(pmu.WritesOf(6), (std::vector<uint32_t>{kOff, kOn}));
  EXPECT_EQ(camera.banks().bank(2).Peek32(kDepthPowerUpOffset), 1u);
  // Resume forces the domain off at the PMU, also when it is counted off already.
  EXPECT_EQ(Power(PowerOp::kResume, 0), 1u);
  EXPECT_EQ(Power(PowerOp::kResume, 0), 1u);
  EXPECT_EQ(pmu.WritesOf(6), (std::vector<uint32_t>{kOff, kOn, kOff, kOff}));
  // Domain 7 only while the service is enabled.
  EXPECT_EQ(Power(PowerOp::kControl, 7, 0), 0u);
  EXPECT_EQ(Power(PowerOp::kStatus, 7), 0u);
  EXPECT_TRUE(pmu.WritesOf(7).empty());
  EXPECT_EQ(Power(PowerOp::kEnable, 0, 1), 0u);
  EXPECT_EQ(Power(PowerOp::kStatus, 7), 1u);
}

class RoiOverlays : public graph_test::GraphScenario {
 protected:
  uint64_t Draw(DrawOp op, uint64_t a = 0, uint64_t b = 0) {
    return Step("sbdraw", static_cast<uint64_t>(op), a, b);
  }
  /// The outline of (0.25, 0.25, 0.5, 0.5) in the 64 x 40 frame: rows 10-11 and 30-31 from column
  /// 16 to 47, columns 16-17 and 48-49 from row 10 to 29.
  bool Outlined() {
    return Draw(DrawOp::kLuma, 16, 10) == 240 && Draw(DrawOp::kLuma, 49, 29) == 240;
  }
  bool Blank() {
    for (const auto [x, y] : {std::pair{16, 10}, {47, 31}, {48, 20}, {17, 29}}) {
      if (Draw(DrawOp::kLuma, x, y) != 0) return false;
    }
    return true;
  }
};

TEST_F(RoiOverlays, TheNewestFaceIsDrawnOnlyThroughItsGates) {
  using namespace std::chrono_literals;
  Boot();
  ASSERT_EQ(Draw(DrawOp::kFace, 7, 0), 0u);
  Draw(DrawOp::kLatest, 0, 0);
  EXPECT_TRUE(Blank()) << "kind 1 not in the overlay mask";

  Draw(DrawOp::kMask, 1u << ROI_INDEX_FD, 2);
  Draw(DrawOp::kLatest, 1, 0);
  EXPECT_TRUE(Blank()) << "channel 1 has no history";
  Draw(DrawOp::kLatest, 0, 3);
  EXPECT_TRUE(Blank()) << "stream 3 is not the overlay stream";
  Draw(DrawOp::kLatest, 0, 2);
  EXPECT_TRUE(Outlined());
  EXPECT_EQ(Draw(DrawOp::kLuma, 50, 20), 0u);
  EXPECT_EQ(Draw(DrawOp::kLuma, 20, 20), 0u) << "an outline, not a fill";

  board.RunFor(1100ms);
  Draw(DrawOp::kClear);
  Draw(DrawOp::kLatest, 0, 0);
  EXPECT_TRUE(Blank()) << "a second old";
}

TEST_F(RoiOverlays, ADisplaysOverlayIsDrawnWhileItIsEnabledAndRecent) {
  using namespace std::chrono_literals;
  Boot();
  Draw(DrawOp::kDisplay, DISPLAY_FOCUS_ROI);
  Draw(DrawOp::kShow, DISPLAY_FOCUS_ROI);
  EXPECT_TRUE(Blank()) << "display 2 not enabled";
  Draw(DrawOp::kMask, 1u << (8 + DISPLAY_FOCUS_ROI), 0);
  Draw(DrawOp::kShow, DISPLAY_PDAF);
  EXPECT_TRUE(Blank()) << "display 1 holds nothing";
  Draw(DrawOp::kShow, DISPLAY_FOCUS_ROI);
  EXPECT_TRUE(Outlined());
  board.RunFor(1100ms);
  Draw(DrawOp::kClear);
  Draw(DrawOp::kShow, DISPLAY_FOCUS_ROI);
  EXPECT_TRUE(Blank()) << "older than 999,999 µs";
}

// The aspect gate a of a 64 x 40 frame: a > 0 draws when 9 x 64 <= 40a, a < 0 when 9 x 64 >=
// 40|a|. A drawn inset's first cell holds the false colour of 128: R 128, G 255, B 128.
TEST_F(RoiOverlays, TheSaliencyInsetFollowsTheAspectGate) {
  Boot();
  constexpr int r = 128, g = 255, b = 128;
  constexpr uint64_t kY = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
  const struct {
    int8_t gate;
    bool drawn;
  } cases[] = {{0, true}, {14, false}, {15, true}, {-15, false}, {-14, true}};
  for (const auto& c : cases) {
    Draw(DrawOp::kClear);
    Draw(DrawOp::kSaliency, static_cast<uint8_t>(c.gate));
    EXPECT_EQ(Draw(DrawOp::kLuma, 0, 0), c.drawn ? kY : 0u) << int{c.gate};
    EXPECT_EQ(Draw(DrawOp::kLuma, 23, 23), c.drawn ? kY : 0u) << int{c.gate};
    EXPECT_EQ(Draw(DrawOp::kLuma, 24, 24), 0u) << "beyond the 4 x 6-pixel inset";
  }
}

}  // namespace
