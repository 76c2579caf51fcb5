// Zoom on the channel test image, with the statistics following: channel 0's crops and output as
// the host's commands leave them, then a zoom through the channel controller; the capture
// stand-in's zoom update and the statistics zoom are judged against the zoom split worked out here
// from the sizes alone. Then a session of the rear pair, and a region of its reference camera
// mapped into the tele camera against the centred map worked out here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "q6isp/wire/zoom_commands.h"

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
    ASSERT_NO_FATAL_FAILURE(BootAndStart({.prints = true}));
    ASSERT_EQ(Step("gmgeo", 0), 1u);
    ASSERT_EQ(Step("gmstrec", 0, 1), 1u);
  }

  /// Channel 0's capture stand-in took one zoom update more than `before` (its sequence, all bits
  /// set before the first), split as `e`: the whole sensor as sensor and front-end crop, the FSCL
  /// crop into 2000 x 1500, the back-end crop, the 960 x 720 output window, and the achieved pair
  /// 1024, 1024.
  void ExpectZoomUpdate(const Expected& e, uint64_t before) {
    EXPECT_EQ(Step("gmzrec", 0, 8), (before == ~uint64_t{0} ? 0 : before) + 1);
    EXPECT_EQ(Step("gmzrec", 0, 0), (Rect{0, 0, 4000, 3000}.Packed()));
    EXPECT_EQ(Step("gmzrec", 0, 1), (Rect{0, 0, 4000, 3000}.Packed()));
    EXPECT_EQ(Step("gmzrec", 0, 2), e.fscl.Packed());
    EXPECT_EQ(Step("gmzrec", 0, 3), 2000u | uint64_t{1500} << 32);
    EXPECT_EQ(Step("gmzrec", 0, 4), e.backEnd.Packed());
    EXPECT_EQ(Step("gmzrec", 0, 6), (Rect{0, 0, 960, 720}.Packed()));
    EXPECT_EQ(Step("gmzrec", 0, 7), 1024u | 1024u << 16);
  }
};

TEST_F(GeometryScenario, ZoomSplitsBetweenTheScalersAndTheStatisticsFollow) {
  SetUpZoom();
  const uint64_t before = Step("gmzrec", 0, 8);
  const Expected e(3584);
  EXPECT_EQ(Step("gmzoom", 0, 3584), e.backEnd.Packed());

  ExpectZoomUpdate(e, before);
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

// The zoom updates of a channel carry the switch that lets a reprocessed frame keep the raw window
// recorded in its metadata: off until the channel is reset, and on from its reset.
TEST_F(GeometryScenario, AChannelResetSwitchesOnTheReprocessedRawWindow) {
  SetUpZoom();
  ASSERT_NE(Step("gmzoom", 0, 2048), ~uint64_t{0});
  EXPECT_EQ(Step("gmzrec", 0, 10), 0u);
  const uint32_t ch0 = rig::CameraClient::ChannelWord(0);
  ASSERT_EQ(Command(CISP_CMD_CH_RESET, ch0).status, Status::kDone);
  ASSERT_EQ(Step("gmgeo", 0), 1u);
  ASSERT_NE(Step("gmzoom", 0, 2048), ~uint64_t{0});
  EXPECT_EQ(Step("gmzrec", 0, 10), 1u);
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
  EXPECT_TRUE(Logged("[MSC] CH = 0  Set Zoom factor [3.50]"));
}

// A channel's start programs the statistics windows from the host's window tables, which its
// set-up clears but keeps.
TEST_F(GeometryScenario, AChannelStartsWithItsWindowTables) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart());
  ASSERT_EQ(Step("gmstrec", 0, 1), 1u);
  const uint32_t ch0 = rig::CameraClient::ChannelWord(0);
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, ch0, sCIspCmdChValue32{}).status,
            Status::kDone);
  const uint64_t before = Step("gmstat", 0, 0);
  EXPECT_EQ(Command(CISP_CMD_CH_START, ch0).status, Status::kDone);
  EXPECT_GT(Step("gmstat", 0, 0), before);
  EXPECT_EQ(Command(CISP_CMD_CH_STOP, ch0).status, Status::kDone);
}

// The multi-camera zoom sorts its entries into the pair's, the classic line's and the front
// pair's groups: an entry past the command's six, or a fifth member of one group, refuses the whole
// command before any channel takes its zoom (the top controller answers the command either way).
TEST_F(GeometryScenario, TheMultiCameraZoomRefusesEntriesBeyondItsGroups) {
  SetUpZoom();
  struct Case {
    const char* what;
    uint16_t count;
    std::array<uint16_t, 6> channels;
    bool applied;
  };
  const Case cases[] = {
      {"seven entries", 7, {0, 1, 0, 1, 0, 1}, false},
      {"five in the rear group", 5, {0, 1, 0, 1, 0, 0}, false},
      {"four in the rear group", 4, {0, 1, 0, 1, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sCIspCmdMultiCamZoom zoom{};
    zoom.count = c.count;
    for (size_t e = 0; e < c.channels.size(); ++e) {
      zoom.entries[e].channel = c.channels[e];
      zoom.entries[e].zoomMain = 2048;
    }
    const size_t before = log().size();
    EXPECT_EQ(client.Call(CISP_CMD_MULTICAM_ZOOM, zoom).status, Status::kDone);
    EXPECT_EQ(log().find("Set multi-cam zoom factor [BES 2.00", before) != std::string::npos,
              c.applied);
  }
}

/// x, y, width and height of a host rectangle, 16 bits each.
uint64_t Packed(const sBTRect& r) {
  return Rect{static_cast<uint64_t>(int32_t{r.x}), static_cast<uint64_t>(int32_t{r.y}),
              uint64_t{r.width}, uint64_t{r.height}}
      .Packed();
}

// The same zoom as the host drives it: channel 0's crops, scaler output and enable through the
// channel commands, the limits the controller reports, the rail that the start turns on, the zoom
// while streaming, what it reports after, and the stop. Off until the configuration stores the
// sensor's size (sensorSize, sensorImageSize; only the raw reprocess writes them now): after
// CH_START the zoom update carries sensor and front-end crops of 0 and an FSCL crop of no size.
TEST_F(GeometryScenario, DISABLED_TheHostsCommandsZoomAStreamingChannel) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.prints = true}));
  ASSERT_EQ(Step("gmstrec", 0, 1), 1u);
  const uint32_t ch0 = rig::CameraClient::ChannelWord(0);

  ASSERT_NO_FATAL_FAILURE(SetUpCropsAndOutput(0));

  // The FSCL takes up to 4000 / 2000 = 2x, the back end up to 2000 / 960 (2133 / 1024).
  const auto limits = Command(CISP_CMD_CH_MAX_ZOOM_FACTOR_GET, ch0, sCIspCmdChZoomFactorsGet{});
  ASSERT_EQ(limits.status, Status::kDone);
  EXPECT_EQ(limits.At<uint16_t>(12), 2048u * 2133 / 1024);
  EXPECT_EQ(limits.At<uint16_t>(14), 1024u);

  // The module's rails (5: all of them) go on with the start, off with the stop.
  EXPECT_EQ(Step("fbrail", 0, 5, 2), 0u);
  ASSERT_EQ(Command(CISP_CMD_CH_START, ch0).status, Status::kDone);
  EXPECT_EQ(Step("fbrail", 0, 5, 2), 1u);

  const uint64_t before = Step("gmzrec", 0, 8);
  const uint64_t statsBefore = Step("gmstat", 0, 0);
  sCIspCmdChZoomFactorSet zoom{};
  zoom.zoomFactor = 3584;
  const auto zoomed = Command(CISP_CMD_CH_ZOOM_FACTOR_SET, ch0, zoom);
  EXPECT_EQ(zoomed.status, Status::kDone);
  EXPECT_EQ(zoomed.At<uint16_t>(12), 3584u);
  EXPECT_TRUE(Logged("[MSC] CH = 0  Set Zoom factor [3.50]"));

  const Expected e(3584);
  ExpectZoomUpdate(e, before);
  EXPECT_EQ(Step("gmstat", 0, 0), statsBefore + 1);
  EXPECT_EQ(Step("gmstat", 0, 1), 960u | 720u << 16);
  EXPECT_EQ(Step("gmstat", 0, 2), e.tileCount);
  EXPECT_EQ(Step("gmstat", 0, 4), e.view.Packed());
  EXPECT_EQ(Step("gmstat", 0, 5), e.tiles.Packed());
  EXPECT_EQ(Step("gmstat", 0, 7), e.hist.Packed());
  EXPECT_EQ(Step("gmstat", 0, 8), e.thumbnail.Packed());
  EXPECT_EQ(e.tileCount, 64u | 48u << 16);
  EXPECT_EQ(e.hist.Packed(), (Rect{1484, 1112, 1024, 768}.Packed()));

  const auto fesNow = Command(CISP_CMD_CH_FES_CROP_SIZE_GET, ch0, sCIspCmdChFESCropSizeGet{});
  ASSERT_EQ(fesNow.status, Status::kDone);
  const auto reply = fesNow.As<sCIspCmdChFESCropSizeGet>();
  EXPECT_EQ(Packed(reply.fesCrop), e.fscl.Packed());
  EXPECT_EQ(uint32_t{reply.outputWidth}, 2000u);
  EXPECT_EQ(uint32_t{reply.outputHeight}, 1500u);
  // Without the local raw pool the present zoom is the FSCL's alone, for both outputs.
  const auto now = Command(CISP_CMD_CH_CURRENT_ZOOM_FACTOR_GET, ch0, sCIspCmdChZoomFactorsGet{});
  ASSERT_EQ(now.status, Status::kDone);
  EXPECT_EQ(now.At<uint16_t>(12), 2048u);
  EXPECT_EQ(now.At<uint16_t>(14), 2048u);

  ASSERT_EQ(Command(CISP_CMD_CH_STOP, ch0).status, Status::kDone);
  EXPECT_EQ(Step("fbrail", 0, 5, 2), 0u);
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
  /// The host's region of the pair, sent to channel 0 with the master bit: each camera of the
  /// pair gets its own rectangle.
  void HostRegionReachesBothCameras() {
    sCIspCmdChCameraControlROISet roi{};
    roi.rect.x = 375;
    roi.rect.y = 500;
    roi.rect.width = 125;
    roi.rect.height = 250;
    const uint64_t before0 = Calls(kRoiWhat, 0), before1 = Calls(kRoiWhat, 1);
    const auto answer = Command(CISP_CMD_CH_CAMERA_CONTROL_ROI_SET,
                                rig::CameraClient::ChannelWord(0, 0, true), roi);
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(Calls(kRoiWhat, 0), before0 + 1);
    EXPECT_EQ(Calls(kRoiWhat, 1), before1 + 1);
    EXPECT_EQ(Step("gmroi", 0), (Rect{375, 500, 125, 250}.Packed()));
    EXPECT_EQ(Step("gmroi", 1), CentredMap(1024.0 / 4096, 375, 500, 125, 250).Packed());
  }
  uint64_t Calls(uint64_t what, uint64_t channel) { return Step("gmcalls", what, channel, 0); }

  static constexpr uint64_t kRoiWhat =
      kCaptureTarget | uint64_t{static_cast<uint16_t>(graph_test::doubles::CaptureOp(
                           static_cast<uint32_t>(q6isp::eCICCmd::CameraControlROISet)))}
                           << 8;
  static constexpr uint64_t kSessionsWhat =
      kChronelTarget |
      uint64_t{static_cast<uint16_t>(graph_test::doubles::Op::kMultiCamSessionsCreate)} << 8;
};

TEST_F(SessionScenario, OneSynchronisedPairAndTheRegionMappedIntoTheTeleCamera) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.prints = true}));
  // The board file's ratios of the modules: the tele module (channel 1) 4096, wide 1024.
  ApplyBoardRatios();
  const sCIspCmdMultiCamSessionCreate create = SynchronisedPair();
  ASSERT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, create).status, Status::kDone);
  // Channel 0 is the first member; the frame history's session switch is on, and it takes one
  // active session; algorithm control the rear session's mask.
  EXPECT_EQ(Step("gmprop", kCaptureTarget, 0, 0x535), 0u);
  EXPECT_EQ(Step("gmprop", kCaptureTarget, 1, 0x535), ~uint64_t{0});
  EXPECT_EQ(Step("gmprop", kChronelTarget, 0, 0xD01), 1u);
  EXPECT_EQ(Calls(kSessionsWhat, ~uint64_t{0}), 1u);
  EXPECT_EQ(Step("gmcalls", kSessionsWhat, ~uint64_t{0}, 1), 1u);
  EXPECT_EQ(Step("gmcalls", kSessionsWhat, ~uint64_t{0}, 2), 1u);
  EXPECT_EQ(Step("gmmsce"), 3u);
  RegionOnTheTeleCamera();
  HostRegionReachesBothCameras();

  ASSERT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_DESTROY, create).status, Status::kDone);
  // The frame history is told that no session is active.
  EXPECT_EQ(Calls(kSessionsWhat, ~uint64_t{0}), 2u);
  EXPECT_EQ(Step("gmcalls", kSessionsWhat, ~uint64_t{0}, 1), 0u);
  // No session: the pair's mask falls back to channels 0 and 1, and the map is the same.
  RegionOnTheTeleCamera();
  HostRegionReachesBothCameras();
}

}  // namespace
