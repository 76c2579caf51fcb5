// Board 172 with the real camera image: the camera board booted with board 172's settings and
// fitting (both PMUs, their bridges, the six positions), the host's camera client on "IO", the
// debug agent's client and the frame host on "BUF_T2H". The multi-scale back end takes its
// one-time set-up at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace six_test {

class SixChannels : public rig::Scenario {
 protected:
  SixChannels();

  /// Boots the image and waits until "ISP" takes commands; the frame host takes "BUF_T2H" then.
  void Boot();
  /// CISP_CMD_START in mode 0 (the board's own channels), the back channel's notifications and
  /// the trace of `trace_mask` on first; expected done.
  void StartSystem(uint32_t trace_mask = 0);
  /// CISP_CMD_CH_CAMERA_CONFIG_SELECT of `configuration`, the AE's frame-rate ceiling at `rate`
  /// (8.8 frames a second; 0 leaves it), host metadata and sensor raw (and a preview beside, for
  /// pipeline mode 5, with output 0 at the raw's size) lent in the sizes the pool report gives,
  /// CISP_CMD_CH_START, AE and AWB started, each expected done.
  void StreamChannel(uint32_t channel, uint32_t configuration, uint32_t rate, bool preview);
  /// The size of `channel`'s buffers of `kind` in its pool report; 0 for none.
  uint32_t ReportedPoolBytes(uint32_t channel, rig::FrameHost::Kind kind);
  rig::CameraClient::ChannelAnswer Command(uint16_t id, uint32_t channel) {
    return client.Channel(id, rig::CameraClient::ChannelWord(channel));
  }
  template <typename Record>
  rig::CameraClient::ChannelAnswer Command(uint16_t id, uint32_t channel, const Record& record) {
    return client.Channel(id, rig::CameraClient::ChannelWord(channel), record);
  }
  /// How often `text` stands in the log from `from` on.
  size_t Occurrences(std::string_view text, size_t from = 0);

  const std::string& log() { return host.log().text(); }
  rig::FrameHost& frames() { return *frames_; }

  rig::CameraBoard camera;
  rig::Board172 fitting{camera};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::DebugClient debug{host};

 private:
  std::optional<rig::FrameHost> frames_;
};

}  // namespace six_test
