// The configuration and exposure families through the host's protocol: the frame-rate limits of
// channel 0's sensor mode 0 (4000 × 3000 at 30 frames a second, 7.5 at the least; 3100 lines a
// frame, W0 = 24 and W2 = 2,232,000, so T = W2 × 256 ÷ W0 = 23,808,000 and a frame rate f gives
// T ÷ f lines).
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace {

using namespace q6isp::wire;
using Status = rig::CameraClient::Status;
using U32 = sCIspCmdChValue<uint32_t>;

constexpr uint64_t kT = 23'808'000;
constexpr uint32_t kFrameLength = 3100;

/// The lines of a frame at frame rate `rate` (8.8), as the closed form gives them.
constexpr uint32_t LinesAt(uint32_t rate) { return static_cast<uint32_t>(kT / rate); }
static_assert(LinesAt(7680) == kFrameLength && LinesAt(2560) == 9300 && LinesAt(1920) == 12400);

class FrameRateLimits : public channels_test::ChannelsScenario {
 protected:
  U32 Value(uint32_t channel, uint32_t value) {
    U32 record{};
    record.head.channel = channel;
    record.value = value;
    return record;
  }
  rig::CameraClient::Answer<U32> Send(uint16_t id, uint32_t value = 0) {
    return client.Call<U32>(id, Value(0, value));
  }
  std::pair<uint32_t, uint32_t> VirtualFrameSizes() {
    const uint64_t sizes = Step("faaevfs", 0);
    return {static_cast<uint32_t>(sizes), static_cast<uint32_t>(sizes >> 32)};
  }
  void StartChannels() {
    StartStopCommand start{};
    const auto answer = client.Call<StartStopCommand>(CISP_CMD_START, start);
    ASSERT_EQ(answer.status, Status::kDone);
  }
};

TEST_F(FrameRateLimits, FollowTheSelectedModeAndClampToItsRange) {
  Boot();
  StartChannels();
  const auto before = VirtualFrameSizes();

  // No sensor mode yet: done, and the exposure filter is not told.
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), before);

  ASSERT_EQ(Send(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0).status, Status::kDone);
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), std::make_pair(LinesAt(7680), 2 * kFrameLength));

  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 2560).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), std::make_pair(kFrameLength, LinesAt(2560)));
  // A rate back from the frame sizes: W1 × 7680 ÷ lines.
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET).record.value.get(), 7680u);
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET).record.value.get(), 2560u);

  // Outside the mode's range the limits clamp to it: 7.5 and 30 frames a second.
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 1280).status, Status::kDone);
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET).record.value.get(),
            kFrameLength * 7680 / LinesAt(1920));
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 15360).status, Status::kDone);
  EXPECT_EQ(Send(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET).record.value.get(), 7680u);
}

}  // namespace
