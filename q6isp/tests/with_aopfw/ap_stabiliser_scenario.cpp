// Stabilisation from the hub on channel 0 of board 172: the IMX503's module memory calibrates the
// AD5844's stabiliser, the hub's motion samples reach the lens controller through the link, and a
// turn of the handset becomes a lens shift through the lens's focal length. Judged by where the
// chip's model holds the lens, against the projection computed here from the hub's own samples
// as the ring snoop saw them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "q6isp/drivers/VIS/gvs_records.h"
#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/host_metadata_vis.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/hosts/camera/board172_streams.h"
#include "rig/hosts/camera/peer_motion.h"

namespace aop_test {
namespace {

using namespace q6isp::wire;

/// Algorithm control's stabilisation driver: bit 0 enables it.
constexpr uint32_t kVisProperty = 2050, kVisEnabled = 1;

/// Stabiliser run mode 1: motion against a held reference.
constexpr uint32_t kMotionMode = 1;
constexpr double kTurnDegrees = 0.4;
/// Slow enough for the hub's 1 kHz gyro integration to follow: 0.4 degrees over 40 ms.
constexpr double kTurnRate = 10;
constexpr rig::Duration kRest = 100ms, kTurn = 40ms, kSettle = 100ms;
/// How soon after the turn the lens stays within 1 µm of its target: the load controller that the
/// module's calibration selects (80 Hz, Q 8) takes about 70 ms.
constexpr auto kSettled = 80ms;

/// The module's focal length, µm x 256: its memory carries none, so the lens controller takes the
/// one of the module's camera project (25: 3,960 µm).
constexpr double kFocal = 3960.0 * 256;

class Stabiliser : public AopScenario {
 protected:
  rig::camera::Ad584xChip& chip() { return peers.board172().focus(); }
  uint32_t Word() const { return rig::CameraClient::ChannelWord(0); }
  rig::CameraClient::ChannelAnswer Command(uint16_t id, uint32_t value = 0) {
    return peers.client().Channel(id, Word(), sCIspCmdChValue<uint32_t>{.value = value});
  }
  /// The stabiliser's measured position as 0x0741 answers it (1/256 µm).
  std::pair<int32_t, int32_t> Measured() {
    struct PositionGet {
      sCIspControllerCmdHdrCh head;
      base::Le<int32_t> words[3];
    };
    const auto answer = peers.client().Channel(CISP_CMD_CH_OIS_POSITION_GET, Word(), PositionGet{});
    EXPECT_EQ(answer.status, Status::kDone);
    return {answer.At<int32_t>(12), answer.At<int32_t>(16)};
  }
};

TEST_F(Stabiliser, ATurnFromTheHubShiftsTheLensByItsProjection) {
  StartSystem();
  PlaceLinks();
  AwaitMotion();
  StreamChannel0();
  ASSERT_EQ(Command(CISP_CMD_CH_OIS_RUN_MODE_SET, kMotionMode).status, Status::kDone);
  EXPECT_EQ(Command(CISP_CMD_CH_OIS_RUN_MODE_GET).At<uint32_t>(12), kMotionMode);
  const auto efl = Command(CISP_CMD_CH_APS_GET_EFL);
  ASSERT_EQ(efl.status, Status::kDone);
  EXPECT_EQ(efl.At<uint32_t>(12), 0u)
      << "the module memory gives the focus actuator no focal length";

  board.RunFor(kRest);
  const auto rest = chip().Position();
  EXPECT_NEAR(rest.x, 0.0, 1.0);
  EXPECT_NEAR(rest.y, 0.0, 1.0);
  const size_t before = Samples().size();
  peers.aop().world().Restart(board.now());
  peers.aop().world().Turn({1, 0, 0}, kTurnDegrees, kTurnRate);
  board.RunFor(kTurn);
  // The lens after the turn, a millisecond apart.
  std::vector<double> path;
  for (auto t = 0ms; t < kSettle; t += 1ms) {
    board.RunFor(1ms);
    path.push_back(chip().Position().x);
  }

  // The turn as the hub measured it, from its last sample before the turn to its newest.
  const std::vector<rig::SnoopedSample> samples = Samples();
  ASSERT_GT(samples.size(), before + 20);
  // The lens controller projects the prediction of each sample.
  const rig::Attitude from = rig::AttitudeOf(samples[before - 1].packet, true);
  const rig::Attitude to = rig::AttitudeOf(samples.back().packet, true);
  // The hub measures the turn within 0.01 degree: its gyro's noise, drawn from the seed, reaches
  // its bias estimate. The lens controller projects the turn as the hub measured it.
  const double turned = rig::AngleBetween(from, to);
  EXPECT_NEAR(turned, kTurnDegrees, 0.01);
  const auto [tx, ty] = rig::ProjectedShift(from, to, kFocal);
  EXPECT_NEAR(tx, -kFocal * std::tan(turned * std::numbers::pi / 180), 60)
      << "-f tan(the hub's " << turned << " deg) with f = 3,960 um";
  const auto lens = chip().Position();
  EXPECT_NEAR(lens.x, tx / 256, 1.0);
  EXPECT_NEAR(lens.y, ty / 256, 1.0);
  size_t settled = path.size();
  while (settled > 0 && std::abs(path[settled - 1] - tx / 256) <= 1.0) --settled;
  EXPECT_LE(settled, static_cast<size_t>(kSettled.count())) << "ms after the turn";
  const auto [x, y] = Measured();
  EXPECT_NEAR(x, tx, 256);
  EXPECT_NEAR(y, ty, 256);
}

/// Channel 0's 30 fps preview (2112 x 1188, pipeline mode 5) with the video stabiliser's debug
/// and warp sections: the stabiliser switched on, the handset at rest.
class VideoStabiliser : public Stabiliser {
 protected:
  static constexpr uint16_t kDebugSection = 16, kWarpSection = 20;
  static constexpr uint32_t kWidth = 2112, kHeight = 1188;
  static constexpr float kZoom = 1.1f;

  void StreamPreview() {
    StartSystem();
    PlaceLinks();
    AwaitMotion();
    frames.emplace(peers.camera().host());
    uint32_t bytes = 0;
    for (const uint16_t section : {kDebugSection, kWarpSection}) {
      sCIspCmdChMetaDataEnable enable{};
      enable.field = section;
      enable.on = 1;
      const auto answer = peers.client().Channel(CISP_CMD_CH_META_DATA_ENABLE, Word(), enable);
      ASSERT_EQ(answer.status, Status::kDone);
      bytes = answer.As<sCIspCmdChMetaDataEnable>().size;
    }
    sCIspCmdChBufferPoolInfoSet pool{};
    pool.slot = static_cast<uint16_t>(rig::FrameHost::HostPool(0, rig::FrameHost::Kind::kMetadata));
    pool.planeCount = 1;
    pool.planes[0].size = bytes;
    pool.planes[0].stride = bytes;
    ASSERT_EQ(peers.client().Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, Word(), pool).status,
              Status::kDone);
    rig::Board172Streams streams(peers.board172(), peers.client(), *frames);
    ASSERT_EQ(streams.Stream(0), "");
    sCIspCmdChProperty vis{};
    vis.property = kVisProperty;
    vis.value = kVisEnabled;
    ASSERT_EQ(peers.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, Word(), vis).status,
              Status::kDone);
  }
  /// The debug section of `frame`, decoded: the frame description and the warps.
  struct Debug {
    uint32_t version, flags;
    _sGVSFrameDesc description;
    _sGVSPicInData picture;  ///< After processing.
    GVSWarp warps[kGVSMaxWarps];
  };
  std::optional<Debug> DebugOf(const rig::FrameHost::Frame& frame) {
    const auto bytes = frames->Section(frame, kDebugSection);
    if (bytes.size() < sizeof(sCIspMetaDataSharedVisDebug)) return std::nullopt;
    const auto* section = reinterpret_cast<const sCIspMetaDataSharedVisDebug*>(bytes.data());
    Debug debug{section->version, section->flags, {}, {}, {}};
    std::memcpy(&debug.description, section->frameDesc, sizeof debug.description);
    std::memcpy(&debug.picture, section->picInAfter, sizeof debug.picture);
    std::memcpy(debug.warps, section->warps, sizeof debug.warps);
    return debug;
  }
};

/// Each frame's description, and the picture input made from it, hold the hub's samples around the
/// frame as the hub sent them (w first, the floats widened), 5 ms apart, with the stream's size,
/// zoom and rows.
TEST_F(VideoStabiliser, EachFrameTakesTheHubsSamplesAroundIt) {
  StreamPreview();
  const size_t first = frames->frames(0).size();
  board.RunFor(500ms);
  const std::vector<rig::SnoopedSample> samples = Samples();
  const std::vector<rig::FrameHost::Frame>& delivered = frames->frames(0);
  ASSERT_GE(delivered.size(), first + 12) << "30 frames a second";
  size_t described = 0;
  for (size_t f = first + 2; f < delivered.size(); ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const std::optional<Debug> debug = DebugOf(delivered[f]);
    ASSERT_TRUE(debug.has_value());
    EXPECT_EQ(debug->version, sCIspMetaDataSharedVisDebug::kVersion);
    EXPECT_EQ(debug->flags, sCIspMetaDataSharedVisDebug::kFlagEnabled);
    const _sGVSFrameDesc& d = debug->description;
    EXPECT_EQ(d.inputWidth, kWidth);
    EXPECT_EQ(d.inputHeight, kHeight);
    EXPECT_FLOAT_EQ(d.zoom, kZoom);
    // The capture line's rows: the configuration's output height, read out whole and uncropped.
    EXPECT_EQ(d.sensorRows, kHeight);
    EXPECT_EQ(d.totalRows, kHeight);
    EXPECT_EQ(d.totalRowsDenominator, kHeight);
    EXPECT_EQ(d.firstRowOffset, 0u);
    // A frame of 33.3 ms holds six or seven samples of 5 ms.
    ASSERT_GE(d.motionCount, 6u);
    ASSERT_LE(d.motionCount, 7u);
    for (uint32_t i = 0; i < d.motionCount; ++i) {
      const _sGVSMotionRecord& record = d.motion[i];
      if (i > 0) EXPECT_NEAR(record.time - d.motion[i - 1].time, 0.005, 1e-5) << i;
      // The hub's sample whose attitude it is.
      const auto same = [&](const rig::SnoopedSample& sample) {
        const rig::Attitude a = rig::AttitudeOf(sample.packet);
        return a[0] == record.attitude.w && a[1] == record.attitude.x &&
               a[2] == record.attitude.y && a[3] == record.attitude.z;
      };
      EXPECT_TRUE(std::ranges::any_of(samples, same)) << "record " << i;
      // The picture input took the description's records as they are (values copied out of the
      // packed records).
      const _sGVSMotionRecord& taken = debug->picture.motion[i];
      const auto values = [](const _sGVSMotionRecord& r) {
        return std::array<double, 5>{r.time, r.attitude.w, r.attitude.x, r.attitude.y,
                                     r.attitude.z};
      };
      EXPECT_EQ(values(taken), values(record)) << i;
    }
    EXPECT_EQ(uint32_t{debug->picture.motionCount}, uint32_t{d.motionCount});
    ++described;
  }
  EXPECT_GT(described, 5u);
}

/// At rest the virtual camera is the real one: every band's warp is the pure zoom about the
/// principal point, [[s, 0, cx (1 - s)], [0, s, cy (1 - s)], [0, 0, 1]] with s = 1 / 1.1 and
/// (cx, cy) = ((2112 - 1) / 2, (1188 - 1) / 2), in the warp section of every frame. The focal
/// length in pixels behind the camera matrix comes from the capture line's sensor output rows and
/// readout rows: without them it is 0 and every warp NaN.
TEST_F(VideoStabiliser, AtRestEveryWarpIsThePureZoom) {
  StreamPreview();
  const size_t first = frames->frames(0).size();
  board.RunFor(500ms);
  const std::vector<rig::FrameHost::Frame>& delivered = frames->frames(0);
  ASSERT_GE(delivered.size(), first + 12) << "30 frames a second";
  const double s = 1.0 / kZoom, cx = (kWidth - 1) / 2.0, cy = (kHeight - 1) / 2.0;
  const double zoom[9] = {s, 0, cx * (1 - s), 0, s, cy * (1 - s), 0, 0, 1};
  for (size_t f = first + 2; f < delivered.size(); ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const auto bytes = frames->Section(delivered[f], kWarpSection);
    ASSERT_GE(bytes.size(), sizeof(sCIspMetaDataSharedVisWarp));
    const auto* section = reinterpret_cast<const sCIspMetaDataSharedVisWarp*>(bytes.data());
    EXPECT_EQ(section->version, sCIspMetaDataSharedVisWarp::kVersion);
    ASSERT_GT(section->count, 0u);
    ASSERT_LE(section->count, sCIspMetaDataSharedVisWarp::kMaxWarps);
    for (uint32_t band = 0; band < section->count; ++band) {
      for (int e = 0; e < 9; ++e) {
        const double tolerance = e == 2 || e == 5 ? 0.5 : 1e-3;
        EXPECT_NEAR(section->warps[band][e], zoom[e], tolerance) << "band " << band << " m" << e;
      }
    }
  }
}

/// Without outputs the frame's zoom is 0 and the driver's motion target NaN (-inf + inf): its wait
/// converts the gap as the processor does (NaN to 0), and frames and samples go on. Native only:
/// the fault was the sanitizer's.
TEST_F(Stabiliser, TheVideoDriverWaitsForMotionOnFramesWithoutOutputsNativeOnly) {
  StartSystem();
  PlaceLinks();
  AwaitMotion();
  StreamChannel0();
  sCIspCmdChProperty vis{};
  vis.property = kVisProperty;
  vis.value = kVisEnabled;
  ASSERT_EQ(peers.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, Word(), vis).status, Status::kDone);
  const size_t before = frames->frames(0).size();
  board.RunFor(200ms);
  EXPECT_GE(frames->frames(0).size() - before, 20u) << "about 120 frames a second";
  const CaptureInfo info = Info();
  EXPECT_EQ(info.skipped, 0u);
  EXPECT_EQ(info.received, Samples().size());
}

}  // namespace
}  // namespace aop_test
