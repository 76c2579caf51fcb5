// The sensor interface's output format changed by the host on streaming channel 0, on board 174.
// The firmware keeps whatever raw format and pack type the host names and programs the output DMA
// with them at the channel's next start; the DMA then writes the frames in that layout: 8-bit
// samples, or samples packed into a bit stream. The channel streams through it, and the main job,
// which sets the format back, finds the model's frames again.
#include <chrono>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;

class HostileCameraSifFormat : public rig::HostileCameraFixture {};

TEST_F(HostileCameraSifFormat, ARawFormatSetDuringTheTrafficIsWrittenAndTheMainJobStreams) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  const struct {
    const char* format;
    uint8_t pixel_format, pack_type;
  } cases[] = {
      {"RAW10 packed", 1, 0},
      {"RAW8 packed", 0, 0},
      {"RAW8 unpacked", 0, 1},
      {"RAW12 packed", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    sCIspCmdChSifPixelFormatSet set{};
    set.pixelFormat = c.pixel_format;
    set.packType = c.pack_type;
    ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, wide, set).status,
              Status::kDone);
    // The capture programs the format at the channel's next start; the frames of 60 a second
    // that stream on are written in it.
    ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
    ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

}  // namespace
