// Board 172 with the real camera image: the camera board booted with board 172's settings and
// fitting (both PMUs, their bridges, the six positions), the host's camera client on "IO", the
// debug agent's client and the frame host on "BUF_T2H". The multi-scale back end takes its
// one-time set-up at once.
#pragma once

#include <array>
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

/// A 30 fps preview of each position (configuration index; the AE's ceiling makes it 30 fps):
/// 2112 x 1188 on the wide, tele and super-wide cameras, 2016 x 1136 on the front camera, the
/// infrared camera's 1104 x 1312 and the time-of-flight camera's 256 x 256.
inline constexpr std::array<uint32_t, rig::board172::kPositions> kPreviewConfigurations = {8, 3, 3,
                                                                                           0, 3, 0};
inline constexpr uint32_t kFrameRate = 30 << 8;
/// The channels that stream together in phase A.
inline constexpr std::array<uint32_t, 3> kPhaseA = {0, 1, 4};
/// A phase as CTest runs it; the full ones are 10 s and 5 s.
inline constexpr std::chrono::seconds kShortPhase{1};

/// What the capture lines and flows log when a frame is lost.
inline constexpr const char* kDropLines[] = {"dropping frame #", "frames dropped over last",
                                             "are dropped to avoid", "buffer unavailable",
                                             "metadata unavailable"};

constexpr size_t FramesIn(std::chrono::seconds span) { return size_t(span.count()) * 30; }

/// How a channel's frames at the host hold against its sensor model's records.
struct StreamVerdict {
  size_t delivered = 0;     ///< Frames at the host.
  size_t expected = 0;      ///< Model frames armed since the first one the host got.
  size_t unmatched = 0;     ///< Host frames whose time code names no model frame.
  size_t out_of_order = 0;  ///< Model frame or host count not one after the frame before.
  size_t missed = 0;        ///< Armed model frames between the first and last that never came.
};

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
  /// Holds `channel`'s frames at the host against the feed's truths.
  StreamVerdict Judge(uint32_t channel);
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
