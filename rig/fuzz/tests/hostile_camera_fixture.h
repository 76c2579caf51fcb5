// The camera as the hostile host's findings are shown on it: board 174 booted with channel 0
// streaming, and what their checks ask of it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/wire.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/camera_stream.h"
#include "rig/testing/scenario.h"

namespace rig {

class HostileCameraFixture : public Scenario {
 protected:
  static constexpr uint32_t kWide = CameraStream::kWideChannel;
  static constexpr uint32_t kFront = CameraStream::kFrontChannel;

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(stream.Boot()); }

  const std::string& log() { return camera.host().log().text(); }

  BufferLender& lender() { return stream.frames().lender(); }

  /// A buffer of the host's own naming, off the frame host's tags, with one plane at `address`.
  BufferLender::Buffer Foreign(uint32_t pool, uint32_t address) {
    return {.pool = pool, .tag = next_tag_++, .planes = {address}};
  }

  /// Channel 0's answer to channel command `id` without arguments.
  q6isp::wire::Status Wide(uint16_t id) { return Answer(kWide, id); }
  /// Channel 0's answer to channel command `id` with the one argument `value`.
  q6isp::wire::Status Wide(uint16_t id, uint32_t value) { return Answer(kWide, id, value); }
  /// The front camera's answers, as Wide()'s.
  q6isp::wire::Status Front(uint16_t id) { return Answer(kFront, id); }
  q6isp::wire::Status Front(uint16_t id, uint32_t value) { return Answer(kFront, id, value); }

  /// How channel 0 is stopped before a configuration is selected on it.
  enum class Stop { kChannel, kSystem };

  /// Stops channel 0, or the system and starts it again, then selects `configuration` on channel
  /// 0; each is answered done (run it under ASSERT_NO_FATAL_FAILURE).
  void StopAndSelect(Stop stop, uint32_t configuration) {
    using q6isp::wire::Status;
    if (stop == Stop::kSystem) {
      const q6isp::wire::StartStopCommand all{};
      ASSERT_EQ(stream.client().Call(q6isp::wire::CISP_CMD_STOP, all).status, Status::kDone);
      ASSERT_EQ(stream.client().Call(q6isp::wire::CISP_CMD_START, all).status, Status::kDone);
    } else {
      ASSERT_EQ(Wide(q6isp::wire::CISP_CMD_CH_STOP), Status::kDone);
    }
    ASSERT_EQ(Wide(q6isp::wire::CISP_CMD_CH_CAMERA_CONFIG_SELECT, configuration), Status::kDone);
  }

  /// Sends channel 0 a replay of `frames` frames, looping back when `loopback` is 1, from two
  /// cleared 16-KiB planes of host memory: a host-metadata record of no version and no sections,
  /// and the raw frame. Answers the command's status.
  q6isp::wire::Status ReplayFromHostMemory(uint32_t frames, uint32_t loopback = 0) {
    using namespace q6isp::wire;
    constexpr uint32_t kPlane = 16 * 1024;
    const uint32_t block = camera.memory().Allocate(2 * kPlane);
    for (uint32_t plane = 0; plane < 2; ++plane)
      camera.memory().Write(block + plane * kPlane, std::array<std::byte, kPlane>{});
    sCIspCmdChReplay request{};
    request.fileArgument = frames;
    request.loopback = loopback;
    request.inputOption = 2u;
    request.rawData = {.buffer = block, .size = kPlane, .third = 0, .address = next_tag_++};
    request.metaData = {
        .buffer = block + kPlane, .size = kPlane, .third = 1, .address = next_tag_++};
    std::span<std::byte> bytes = std::as_writable_bytes(std::span(&request, 1));
    (void)base::Store(bytes, base::Le<uint16_t>(CISP_CMD_CH_REPLAY), offsetof(CommandHeader, id));
    stream.NameBuffersOf(bytes);
    return stream.client()
        .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), request)
        .status;
  }

  /// A replay metadata file: a host-metadata record of the size the image delivers, of `version`
  /// and with no sections (so no lines of raw data to read).
  static std::vector<std::byte> ReplayRecord(uint32_t version) {
    constexpr size_t kMetadataBytes = 17024;
    std::vector<std::byte> meta(kMetadataBytes);
    (void)base::Store(std::span(meta), base::Le<uint32_t>{version}, 0);
    return meta;
  }

  /// The host's files of a replay of `frames` frames named `name`: "<name>-k.meta", a replay
  /// record of version `first_version` + k, and an empty "<name>-k.raw".
  void StoreReplayFrames(std::string_view name, uint32_t frames, uint32_t first_version = 0) {
    for (uint32_t frame = 0; frame < frames; ++frame) {
      const std::string base = std::string(name) + "-" + std::to_string(frame);
      camera.back_channel().files()[base + ".meta"] = ReplayRecord(first_version + frame);
      camera.back_channel().files()[base + ".raw"].clear();
    }
  }

  /// Sends channel 0 a replay of `frames` frames of the files named `name` (numbered, or one pair
  /// without a number for a single frame), looping back when `loopback` is set. Answers the
  /// command's status.
  q6isp::wire::Status ReplayFiles(std::string_view name, uint32_t frames, bool loopback = false) {
    using namespace q6isp::wire;
    sCIspCmdChReplay request{};
    const size_t length = std::min(name.size(), sCIspCmdChReplay::kNameLength - 1);
    std::copy_n(name.data(), length, request.fileName);
    std::copy_n(name.data(), length, request.secondText);
    request.fileArgument = frames;
    request.loopback = loopback ? 1u : 0u;
    return stream.client()
        .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), request)
        .status;
  }

  /// The image answers its configuration: 6 channels.
  void ExpectAnswering() {
    const auto config =
        stream.client().Call(q6isp::wire::CISP_CMD_CONFIG_GET, q6isp::wire::ConfigGetCommand{});
    EXPECT_EQ(config.status, q6isp::wire::Status::kDone);
    EXPECT_EQ(config.record.channel_count.get(), 6u);
  }

  /// Channel 0 still streams: at 60 frames a second, at least 11 in a fifth of a second once
  /// 100 ms have passed; then the main job passes (run it under ASSERT_NO_FATAL_FAILURE).
  void ExpectStreamingAndMainJob() {
    using namespace std::chrono_literals;
    board.RunFor(100ms);
    const size_t before = stream.frames().frames(kWide).size();
    board.RunFor(200ms);
    EXPECT_GE(stream.frames().frames(kWide).size(), before + 11);
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }

  CameraBoard camera{board};
  CameraStream stream{camera};
  uint64_t next_tag_ = CameraStream::kFirstForeignTag;

 private:
  q6isp::wire::Status Answer(uint32_t channel, uint16_t id) {
    return stream.client().Channel(id, CameraClient::ChannelWord(channel)).status;
  }
  q6isp::wire::Status Answer(uint32_t channel, uint16_t id, uint32_t value) {
    return stream.client()
        .Channel(id, CameraClient::ChannelWord(channel),
                 q6isp::wire::sCIspCmdChValue32{.value = value})
        .status;
  }
};

}  // namespace rig
