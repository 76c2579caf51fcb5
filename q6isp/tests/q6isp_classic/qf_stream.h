// The common start of the front colour camera's stream on the classic test image: channel 2 in the
// IMX354's mode 4, streaming mode 1, raw buffers of the sensor interface's size and host-metadata
// buffers of the size the channel reports lent, then the channel's start. Every stream scenario
// begins here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace classic_test {

class StreamScenario : public ClassicScenario {
 protected:
  static constexpr uint32_t kChannel = kFrontRgbChannel;
  static constexpr uint32_t kStreamingModeDma = 1;
  /// The sensor interface's pixel format and pack type of the stream.
  static constexpr uint8_t kRaw10 = 1, kUnpacked = 1;
  /// A raw frame of the mode: 16 bits a sample, lines of the output width rounded up to the 64
  /// bytes the output DMA's stride counts in (the pool size the channel reports).
  static constexpr uint32_t kRawStride = (front_mode4::kWidth * 2 + 63) / 64 * 64;
  static constexpr uint32_t kRawBytes = kRawStride * front_mode4::kHeight;
  static constexpr size_t kRawBuffers = 6;
  static constexpr size_t kHostMetaDataBuffers = 6;
  /// Of the first frames, the raw and host-metadata buffers the host keeps to judge them.
  static constexpr size_t kKeptRaw = 3, kKeptHostMetaData = 10;

  uint32_t Word() const { return rig::CameraClient::ChannelWord(kChannel); }

  /// Whether channel 2 runs the classic capture filter over the IMX354 (its discovery found it);
  /// while the image's front group is the graph's double, the stream scenarios have nothing to
  /// judge.
  bool FrontIsClassic() { return log().find("IMX354 ES2 Sensor Found!") != std::string::npos; }

  /// The host-metadata buffer size the channel reports (MetaDataSizeGet, rounded to 64).
  uint32_t HostMetaDataSize() {
    const auto info =
        Command(q6isp::wire::CISP_CMD_CH_INFO_GET, Word(), q6isp::wire::sCIspCmdChInfoGet{});
    return info.At<uint32_t>(offsetof(q6isp::wire::sCIspCmdChInfoGet, metaDataSize));
  }

  /// Boots, selects mode 4 and streaming mode 1 on channel 2, switches on the host-metadata
  /// sections `sections` and lends its buffers; the channel is not started.
  void SetUpFront(std::initializer_list<uint16_t> sections = {}) {
    Boot();
    using q6isp::wire::StartStopCommand;
    ASSERT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
              q6isp::wire::Status::kDone);
    ASSERT_EQ(StopExposure(kChannel).status, q6isp::wire::Status::kDone);
    q6isp::wire::sCIspCmdChValue<uint32_t> select{};
    select.value = front_mode4::kConfiguration;
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_CAMERA_CONFIG_SELECT, Word(), select).status,
              q6isp::wire::Status::kDone);
    q6isp::wire::sCIspCmdChValue<uint16_t> mode{};
    mode.value = kStreamingModeDma;
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_DSC_STREAMING_MODE_SET, Word(), mode).status,
              q6isp::wire::Status::kDone);
    // The sensor's 10-bit samples, each in a 16-bit word: the reset's format is RAW14.
    q6isp::wire::sCIspCmdChSifPixelFormatSet format{};
    format.pixelFormat = kRaw10;
    format.packType = kUnpacked;
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, Word(), format).status,
              q6isp::wire::Status::kDone);
    for (const uint16_t section : sections) {
      q6isp::wire::sCIspCmdChMetaDataEnable on{};
      on.field = section;
      on.on = 1;
      ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_META_DATA_ENABLE, Word(), on).status,
                q6isp::wire::Status::kDone);
    }
    ConfigurePool(kRawSlot, kRawBytes, kRawStride);
    raw_ = LendBuffers(kChannel, kRawSlot, kRawBuffers + kKeptRaw, kRawBytes);
    host_meta_size_ = HostMetaDataSize();
    ConfigurePool(kHostMetaDataSlot, host_meta_size_, 0);
    host_meta_ = LendBuffers(kChannel, kHostMetaDataSlot, kHostMetaDataBuffers + kKeptHostMetaData,
                             host_meta_size_);
    // The first frames' buffers stay with the host for the judges; the others go round.
    RelendReturned([this](const rig::BufferLender::Returned& buffer) {
      const bool raw = buffer.pool == HostPool(kChannel, kRawSlot);
      const bool host = buffer.pool == HostPool(kChannel, kHostMetaDataSlot);
      if (raw && kept_raw_ < kKeptRaw) return ++kept_raw_, true;
      if (host && kept_host_ < kKeptHostMetaData) return ++kept_host_, true;
      return false;
    });
  }

  /// The plane of pool slot `slot` of the channel, as the host's driver sets it before lending.
  void ConfigurePool(uint32_t slot, uint32_t bytes, uint32_t stride) {
    q6isp::wire::sCIspCmdChBufferPoolInfoSet pool{};
    pool.slot = static_cast<uint16_t>(slot);
    pool.planes[0].size = bytes;
    pool.planes[0].stride = stride;
    pool.planeCount = 1;
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, Word(), pool).status,
              q6isp::wire::Status::kDone);
  }

  /// SetUpFront, then the channel's start.
  void StartFront() {
    SetUpFront();
    ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_START, Word()).status, q6isp::wire::Status::kDone)
        << log();
  }

  /// The host-metadata buffers that came back on "BUF_T2H", in order, by their first plane.
  std::vector<uint32_t> HostMetaDataDelivered() {
    std::vector<uint32_t> addresses;
    for (const auto& delivery : deliveries()) {
      for (const auto& buffer : delivery.buffers) {
        if (buffer.pool == HostPool(kChannel, kHostMetaDataSlot) && !buffer.planes.empty()) {
          addresses.push_back(buffer.planes[0]);
        }
      }
    }
    return addresses;
  }
  /// The raw buffers that came back, in order.
  std::vector<uint32_t> RawDelivered() {
    std::vector<uint32_t> addresses;
    for (const auto& delivery : deliveries()) {
      for (const auto& buffer : delivery.buffers) {
        if (buffer.pool == HostPool(kChannel, kRawSlot) && !buffer.planes.empty()) {
          addresses.push_back(buffer.planes[0]);
        }
      }
    }
    return addresses;
  }

  template <typename T>
  T HostRead(uint32_t address) {
    return host_memory().Read<T>(address);
  }

  uint32_t host_meta_size_ = 0;
  size_t kept_raw_ = 0, kept_host_ = 0;
  std::vector<rig::BufferLender::Buffer> raw_;
  std::vector<rig::BufferLender::Buffer> host_meta_;
};

}  // namespace classic_test
