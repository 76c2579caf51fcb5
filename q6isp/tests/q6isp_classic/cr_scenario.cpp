// Board 174's wide camera through the classic rear line (boot argument 16 = 2): the IMX343A on
// channel 0 before the grey card, in table A's configuration 8 as the host selects it, its LPDP
// link trained and enabled by the line, streams into the host's raw buffers; each raw frame at the
// host is, sample for sample, the sensor's rendering of the next frame it wrote.
#include <cstring>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_values.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"

namespace classic_test {
namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

/// Configuration 8 of the wide camera: 2112 x 1512, raw lines of 4,224 bytes.
constexpr uint32_t kWideChannel = 0, kConfiguration = 8;
constexpr uint32_t kWidth = 2112, kHeight = 1512, kRawStride = 4224;
constexpr uint32_t kRawBytes = kRawStride * kHeight;
constexpr size_t kBuffers = 6;

class ClassicRearWide : public ClassicScenario {
 protected:
  ClassicRearWide() {
    wide.SetOtpImage(rig::camera::board174::WideNvm());
    wide.SetPixelScene(&scene);
    wide_placed.feed().RequireArming();
  }
  uint32_t Word() const { return rig::CameraClient::ChannelWord(kWideChannel); }
  void ConfigurePool(uint32_t slot, uint32_t bytes, uint32_t stride) {
    sCIspCmdChBufferPoolInfoSet pool{};
    pool.slot = static_cast<uint16_t>(slot);
    pool.planes[0].size = bytes;
    pool.planes[0].stride = stride;
    pool.planeCount = 1;
    ASSERT_EQ(Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, Word(), pool).status, Status::kDone);
  }
  /// Channel 0 in configuration 8, streaming mode 1, RAW10 in 16-bit words, its pools lent.
  void StartWide() {
    SetBootArgument(16, 2);
    Boot();
    ASSERT_EQ(client.Call<StartStopCommand>(CISP_CMD_START, StartStopCommand{}).status,
              Status::kDone);
    ASSERT_EQ(StopExposure(kWideChannel).status, Status::kDone);
    // Table A's pixel frequency (801.6 MHz), as the host's driver selects it for this module.
    sCIspCmdChValue<uint32_t> frequency{};
    frequency.value = 1;
    ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, Word(), frequency).status, Status::kDone);
    sCIspCmdChValue<uint32_t> select{};
    select.value = kConfiguration;
    ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, Word(), select).status, Status::kDone);
    sCIspCmdChValue<uint16_t> mode{};
    mode.value = 1;
    ASSERT_EQ(Command(CISP_CMD_CH_DSC_STREAMING_MODE_SET, Word(), mode).status, Status::kDone);
    sCIspCmdChSifPixelFormatSet format{};
    format.pixelFormat = 1;
    format.packType = 1;
    ASSERT_EQ(Command(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, Word(), format).status, Status::kDone);
    ConfigurePool(kRawSlot, kRawBytes, kRawStride);
    LendBuffers(kWideChannel, kRawSlot, kBuffers, kRawBytes);
    const auto info = Command(CISP_CMD_CH_INFO_GET, Word(), sCIspCmdChInfoGet{});
    const uint32_t meta = info.At<uint32_t>(offsetof(sCIspCmdChInfoGet, metaDataSize));
    ConfigurePool(kHostMetaDataSlot, meta, 0);
    LendBuffers(kWideChannel, kHostMetaDataSlot, kBuffers, meta);
    ASSERT_EQ(Command(CISP_CMD_CH_START, Word()).status, Status::kDone) << log();
  }

  rig::camera::GreyCard scene{rig::camera::board174::kGreyCard};
  rig::camera::sensors::Imx343 wide{board};
  rig::PlacedSensor wide_placed{camera, wide, rig::Board174Channel0(camera)};
};

TEST_F(ClassicRearWide, EveryRawFrameAtTheHostIsTheGreyCardOfAWrittenFrameInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartWide());
  board.RunFor(300ms);
  EXPECT_TRUE(wide_placed.LinkUp());
  EXPECT_EQ(wide.period(), 16'664'232ns) << "table A: 6028 x 2216 / 801.6 MHz";
  std::vector<const rig::camera::sensors::FrameTruth*> written;
  for (const rig::camera::sensors::FrameTruth& truth : wide_placed.feed().truths()) {
    if (truth.written) written.push_back(&truth);
  }
  size_t judged = 0;
  for (const rig::BufferLender::Delivery& delivery : deliveries()) {
    for (const rig::BufferLender::Returned& buffer : delivery.buffers) {
      if (buffer.planes.empty() || buffer.pool != HostPool(kWideChannel, kRawSlot)) continue;
      ASSERT_LT(judged, written.size()) << "more raw frames at the host than the sensor wrote";
      const std::span<const uint16_t> truth =
          wide_placed.feed().RenderingAt(written[judged]->time_code);
      ASSERT_EQ(truth.size(), size_t{kWidth} * kHeight);
      for (uint32_t row = 0; row < kHeight; ++row) {
        ASSERT_EQ(
            std::memcmp(board.bus().Bytes(buffer.planes[0] + row * kRawStride, 2 * kWidth).data(),
                        truth.data() + size_t{row} * kWidth, 2 * kWidth),
            0)
            << "line " << row << " of model frame " << written[judged]->frame.frame;
      }
      ++judged;
    }
  }
  EXPECT_EQ(judged, kBuffers) << "each lent raw buffer holds one frame";
  EXPECT_EQ(written.size(), kBuffers) << "no raw buffer left: nothing more is written";
}

}  // namespace
}  // namespace classic_test
