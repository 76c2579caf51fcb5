// Channel 0 of board 172 streaming beside the real hub: the IMX503's configuration 0 (above 115
// frames a second, where the video-stabilisation driver waits for motion) with the driver on.
#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"

namespace aop_test {
namespace {

using namespace q6isp::wire;

/// Algorithm control's stabilisation driver: bit 0 enables it.
constexpr uint32_t kVisProperty = 2050, kVisEnabled = 1;

using Stabiliser = AopScenario;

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
  ASSERT_EQ(peers.client()
                .Channel(CISP_CMD_CH_PROPERTY_WRITE, rig::CameraClient::ChannelWord(0), vis)
                .status,
            Status::kDone);
  const size_t before = frames->frames(0).size();
  board.RunFor(200ms);
  EXPECT_GE(frames->frames(0).size() - before, 20u) << "about 120 frames a second";
  const CaptureInfo info = Info();
  EXPECT_EQ(info.skipped, 0u);
  EXPECT_EQ(info.received, Samples().size());
}

}  // namespace
}  // namespace aop_test
