// Board 172 with the real camera image: the camera board booted with board 172's settings and
// fitting (both PMUs, their bridges, the six positions), the host's camera client on "IO", the
// debug agent's client, the frame host on "BUF_T2H" and the host's streams of the six cameras.
// The multi-scale back end takes its one-time set-up at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rig/hosts/camera/board172_streams.h"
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
  /// Streams `channel`'s preview; every command expected done.
  void StreamChannel(uint32_t channel);
  /// How often `text` stands in the log from `from` on.
  size_t Occurrences(std::string_view text, size_t from = 0);

  const std::string& log() { return host.log().text(); }
  rig::FrameHost& frames() { return *frames_; }
  rig::Board172Streams& streams() { return *streams_; }

  rig::CameraBoard camera;
  rig::Board172 fitting{camera};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::DebugClient debug{host};

 private:
  std::optional<rig::FrameHost> frames_;
  std::optional<rig::Board172Streams> streams_;
};

}  // namespace six_test
