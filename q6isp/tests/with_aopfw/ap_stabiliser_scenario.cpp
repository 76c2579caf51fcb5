// Stabilisation from the hub on channel 0 of board 172: the IMX503's module memory calibrates the
// AD5844's stabiliser, the hub's motion samples reach the lens controller through the link, and a
// turn of the handset becomes a lens shift through the lens's focal length. Judged by where the
// chip's model holds the lens, against the projection computed here from the hub's own samples
// as the ring snoop saw them.
#include <vector>

#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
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
  board.RunFor(kTurn + kSettle);

  // The turn as the hub measured it, from its last sample before the turn to its newest.
  const std::vector<rig::SnoopedSample> samples = Samples();
  ASSERT_GT(samples.size(), before + 20);
  // The lens controller projects the prediction of each sample.
  const rig::Attitude from = rig::AttitudeOf(samples[before - 1].packet, true);
  const rig::Attitude to = rig::AttitudeOf(samples.back().packet, true);
  EXPECT_NEAR(rig::AngleBetween(from, to), kTurnDegrees, 0.01);
  const auto [tx, ty] = rig::ProjectedShift(from, to, kFocal);
  EXPECT_NEAR(tx, -7077, 60) << "trunc(-f tan 0.4 deg) with f = 3,960 um";
  const auto lens = chip().Position();
  EXPECT_NEAR(lens.x, tx / 256, 1.0);
  EXPECT_NEAR(lens.y, ty / 256, 1.0);
  const auto [x, y] = Measured();
  EXPECT_NEAR(x, tx, 256);
  EXPECT_NEAR(y, ty, 256);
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
