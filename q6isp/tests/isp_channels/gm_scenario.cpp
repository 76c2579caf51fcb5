// Zoom on the channel test image, with the statistics following: channel 0's crops and output as
// the host's commands leave them, then a zoom through the channel controller; the capture
// stand-in's zoom update and the statistics zoom are judged against the zoom split worked out here
// from the sizes alone. Then a session of the rear pair, and a region of its reference camera
// mapped into the tele camera against the centred map worked out here.
#include <algorithm>
#include <cstdint>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"

namespace {

using namespace q6isp::wire;

struct Rect {
  uint64_t x, y, w, h;
  uint64_t Packed() const { return x | y << 16 | w << 32 | h << 48; }
};

/// The zoom split of a 4000 × 3000 sensor through a 2000 × 1500 FSCL into a 960 × 720 output, for
/// a zoom within the limits: the FSCL takes up to 2x, the back end the rest up to 2133/1024; each
/// crop shrinks about its 1x crop to an even size. The statistics follow the output's crop into
/// sensor pixels, 5 % in, 90 % of it in 16-pixel cells counted in fours.
struct Expected {
  explicit Expected(uint64_t z) {
    const uint64_t fes = std::min<uint64_t>(z, 2048);
    const uint64_t bes = std::min<uint64_t>(z * 1024 / fes, 2133);
    const uint64_t fw = std::max<uint64_t>(4000 * 1024 / fes / 2 * 2, 2000);
    const uint64_t fh = std::max<uint64_t>(3000 * 1024 / fes / 2 * 2, 1500);
    fscl = {(4000 - fw) / 2, (3000 - fh) / 2, fw, fh};
    const uint64_t bw = std::max<uint64_t>(2000 * 1024 / bes / 2 * 2, 960);
    const uint64_t bh = std::max<uint64_t>(1500 * 1024 / bes / 2 * 2, 720);
    backEnd = {(2000 - bw) / 2, (1500 - bh) / 2, bw, bh};
    view = {fscl.w * backEnd.x / 2000 + fscl.x, fscl.h * backEnd.y / 1500 + fscl.y,
            backEnd.w * fscl.w / 2000, backEnd.h * fscl.h / 1500};
    const uint64_t X = view.w * 50 / 1000 + view.x;
    const uint64_t Y = view.h * 50 / 1000 + view.y;
    const uint64_t nH = view.w * 900 / 1000 / 16 / 4 * 4;
    const uint64_t nV = view.h * 900 / 1000 / 16 / 4 * 4;
    tiles = {X, Y, nH * 16, nV * 16};
    tileCount = nH | nV << 16;
    hist = {X / 4 * 4, Y / 4 * 4, nH * 16, nV * 16};
    thumbnail = {X / 4 * 4, Y / 4 * 4, nH * 16 / 32 * 32, nV * 16 / 24 * 24};
    cells = (nH * 16 / 32) | (nV * 16 / 24) << 16;
  }
  Rect fscl{}, backEnd{}, view{}, tiles{}, hist{}, thumbnail{};
  uint64_t tileCount = 0, cells = 0;
};

class GeometryScenario : public channels_test::ChannelsScenario {
 protected:
  /// Channel 0 after START mode 0, with the crops and output that scenario 4's commands give it:
  /// FSCL crop {0, 0, 4000, 3000} into 2000 x 1500, a 960 x 720 main output whose back-end crop
  /// is the whole FSCL output; a recorder takes the statistics stage's place.
  void SetUpZoom() {
    Boot();
    PrintEnableCommand print{};
    print.enable = 1;
    client.Call(CISP_CMD_PRINT_ENABLE, print);
    ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
    ASSERT_EQ(Step("gmgeo", 0), 1u);
    ASSERT_EQ(Step("gmstrec", 0, 1), 1u);
  }
};

TEST_F(GeometryScenario, ZoomSplitsBetweenTheScalersAndTheStatisticsFollow) {
  SetUpZoom();
  const uint64_t before = Step("gmzrec", 0, 8);
  const Expected e(3584);
  EXPECT_EQ(Step("gmzoom", 0, 3584), e.backEnd.Packed());

  EXPECT_EQ(Step("gmzrec", 0, 8), (before == ~uint64_t{0} ? 0 : before) + 1);
  EXPECT_EQ(Step("gmzrec", 0, 0), (Rect{0, 0, 4000, 3000}.Packed()));
  EXPECT_EQ(Step("gmzrec", 0, 1), (Rect{0, 0, 4000, 3000}.Packed()));
  EXPECT_EQ(Step("gmzrec", 0, 2), e.fscl.Packed());
  EXPECT_EQ(Step("gmzrec", 0, 3), 2000u | uint64_t{1500} << 32);
  EXPECT_EQ(Step("gmzrec", 0, 4), e.backEnd.Packed());
  EXPECT_EQ(Step("gmzrec", 0, 6), (Rect{0, 0, 960, 720}.Packed()));
  EXPECT_EQ(Step("gmzrec", 0, 7), 1024u | 1024u << 16);
  // Bytes 1-4 set; no face-detection or cascade parts.
  EXPECT_EQ(Step("gmzrec", 0, 9) >> 8, 0x01010101u);
  // The scenario's own figures.
  EXPECT_EQ(e.fscl.Packed(), (Rect{1000, 750, 2000, 1500}.Packed()));
  EXPECT_EQ(e.backEnd.Packed(), (Rect{429, 322, 1142, 856}.Packed()));

  EXPECT_EQ(Step("gmstat", 0, 0), 1u);
  EXPECT_EQ(Step("gmstat", 0, 1), 960u | 720u << 16);
  EXPECT_EQ(Step("gmstat", 0, 2), e.tileCount);
  EXPECT_EQ(Step("gmstat", 0, 3), e.cells);
  EXPECT_EQ(Step("gmstat", 0, 4), e.view.Packed());
  EXPECT_EQ(Step("gmstat", 0, 5), e.tiles.Packed());
  EXPECT_EQ(Step("gmstat", 0, 6), e.view.Packed());
  EXPECT_EQ(Step("gmstat", 0, 7), e.hist.Packed());
  EXPECT_EQ(Step("gmstat", 0, 8), e.thumbnail.Packed());
  EXPECT_EQ(e.view.Packed(), (Rect{1429, 1072, 1142, 856}.Packed()));
  EXPECT_EQ(e.tiles.Packed(), (Rect{1486, 1114, 1024, 768}.Packed()));
  EXPECT_EQ(e.cells, 32u | 32u << 16);
}

// The same split at zooms up to the limit, and the crop the channel keeps.
TEST_F(GeometryScenario, EveryZoomFollowsTheClosedForm) {
  SetUpZoom();
  for (uint64_t z : {1024u, 1500u, 2048u, 2900u, 3584u, 4266u}) {
    SCOPED_TRACE(z);
    const Expected e(z);
    EXPECT_EQ(Step("gmzoom", 0, z), e.backEnd.Packed());
    EXPECT_EQ(Step("gmcrop", 0, 2), e.fscl.Packed());
    EXPECT_EQ(Step("gmstat", 0, 5), e.tiles.Packed());
  }
}

// A channel that does not stream keeps the factor for its start; the command logs it.
TEST_F(GeometryScenario, ZoomCommandOnAStoppedChannelOnlyStoresAndLogs) {
  SetUpZoom();
  const uint64_t updates = Step("gmzrec", 0, 8);
  ASSERT_EQ(Step("gmzcmd", 0, 3584), 1u);
  EXPECT_EQ(Step("gmzrec", 0, 8), updates);
  EXPECT_NE(log().find("[MSC] CH = 0  Set Zoom factor [3.50]"), std::string::npos);
}

/// The processing-window service's centred map of a rectangle in thousandths by a scale s: about
/// the centre 500, each coordinate (c - 500) / s + 500, the size / s, then cut to 0..1000.
Rect CentredMap(double s, double x, double y, double w, double h) {
  const auto cut = [](double v) { return std::clamp(v, 0.0, 1000.0); };
  const double x0 = cut((x - 500) / s + 500), y0 = cut((y - 500) / s + 500);
  const double x1 = cut((x + w - 500) / s + 500), y1 = cut((y + h - 500) / s + 500);
  return {static_cast<uint64_t>(x0), static_cast<uint64_t>(y0), static_cast<uint64_t>(x1 - x0),
          static_cast<uint64_t>(y1 - y0)};
}

/// The stand-ins' targets (graph_doubles.h): a capture filter and the frame history.
constexpr uint64_t kCaptureTarget = 0;
constexpr uint64_t kChronelTarget = 2;

class SessionScenario : public channels_test::ChannelsScenario {
 protected:
  /// The region (375, 500, 125, 250) of the reference camera in channel 1, the tele camera of the
  /// pair: its scale is 1024 / its tele ratio (4096). Channel 0 leads: its rectangle stays.
  void RegionOnTheTeleCamera() {
    const Rect tele = CentredMap(1024.0 / 4096, 375, 500, 125, 250);
    EXPECT_EQ(Step("gmrefmap", 1, Rect{375, 500, 125, 250}.Packed()), tele.Packed());
    EXPECT_EQ(tele.Packed(), (Rect{0, 500, 500, 500}.Packed()));
    EXPECT_EQ(Step("gmrefmap", 0, Rect{375, 500, 125, 250}.Packed()),
              (Rect{375, 500, 125, 250}.Packed()));
  }
};

TEST_F(SessionScenario, OneSynchronisedPairAndTheRegionMappedIntoTheTeleCamera) {
  Boot();
  PrintEnableCommand print{};
  print.enable = 1;
  client.Call(CISP_CMD_PRINT_ENABLE, print);
  ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  // The board file's ratios of the tele module (channel 1): tele 4096, wide 1024.
  ASSERT_EQ(Step("gmratio", 1, 4096, 1024), 1u);
  sCIspCmdMultiCamSessionCreate create{};
  create.numCh = 2;
  create.chMask = 0x3;
  create.numGrps = 1;
  create.groups[0].numChInGrp = 2;
  create.groups[0].chMaskInGrp = 0x3;
  create.groups[0].syncType = 1;
  ASSERT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, create).status, Status::kDone);
  // Channel 0 is the first member; the frame history's session switch is on.
  EXPECT_EQ(Step("gmprop", kCaptureTarget, 0, 0x535), 0u);
  EXPECT_EQ(Step("gmprop", kCaptureTarget, 1, 0x535), ~uint64_t{0});
  EXPECT_EQ(Step("gmprop", kChronelTarget, 0, 0xD01), 1u);
  RegionOnTheTeleCamera();

  ASSERT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_DESTROY, create).status, Status::kDone);
  // No session: the pair's mask falls back to channels 0 and 1, and the map is the same.
  RegionOnTheTeleCamera();
}

}  // namespace
