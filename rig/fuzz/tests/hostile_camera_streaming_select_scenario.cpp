// A configuration selected by the host on streaming channel 0, on board 174. The select is
// carried out at once: the channel's raw size becomes the new configuration's (configuration 0,
// 4224 x 3024) and the capture programs its output DMA so for the frames that follow, using only
// raw buffers that hold it, while the sensor goes on streaming the configuration it started with
// (2112 samples a line) until the channel's next start. The DMA writes each line that comes as far
// as the line goes and leaves the rest of its window as it was; the sensor interface's model once
// failed the run there (seed 82). The main job, which selects configuration 8 again, streams.
#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using Kind = rig::FrameHost::Kind;

/// Configuration 0 of the wide camera: 4224 x 3024, one sample to a 16-bit word.
constexpr uint32_t kFullConfiguration = 0;
constexpr uint32_t kFullStride = 4224 * 2, kFullBytes = kFullStride * 3024;
/// A line of configuration 8, which the sensor streams on.
constexpr uint32_t kStreamedLineBytes = 2112 * 2;
constexpr std::byte kUntouched{0xA5};

class HostileCameraStreamingSelect : public rig::HostileCameraFixture {};

TEST_F(HostileCameraStreamingSelect, TheDmaWritesTheLinesThatComeAndTheMainJobStreams) {
  ASSERT_EQ(Wide(CISP_CMD_CH_CAMERA_CONFIG_SELECT, kFullConfiguration), Status::kDone);
  // The raw pool's buffers, sized for configuration 8, are refused for the larger DMA; one lent
  // now, of the new configuration's size, takes a frame.
  rig::HostMemory& memory = camera.memory();
  const uint32_t raw = memory.Allocate(kFullBytes);
  memory.WriteBytes(raw, std::vector<std::byte>(kFullBytes, kUntouched));
  lender().Lend({{Foreign(rig::FrameHost::HostPool(kWide, Kind::kRaw), raw)}});
  ASSERT_NO_FATAL_FAILURE(board.RunFor(500ms));

  const std::span<const std::byte> first_line = memory.Bytes(raw, kFullStride);
  const auto untouched = [](std::span<const std::byte> bytes) {
    return std::ranges::all_of(bytes, [](std::byte b) { return b == kUntouched; });
  };
  EXPECT_FALSE(untouched(first_line.first(kStreamedLineBytes))) << "no frame was written";
  EXPECT_TRUE(untouched(first_line.subspan(kStreamedLineBytes)));
  EXPECT_NE(log().find("Raw output buffer unavailable"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
