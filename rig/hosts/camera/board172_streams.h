// The host's driver streaming board 172's cameras, and the judge of what reaches it: each channel
// set to its 30 fps preview (the AE's frame-rate ceiling holds a faster configuration to 30),
// its host metadata and raw pools lent (and a preview beside the raw for pipeline mode 5), started
// with exposure and white balance (but the infrared camera) and focus (the wide and tele); and each
// channel's frames at the host held against its sensor model's records: a frame's time code names
// the model frame whose start latched it, and the host metadata's count must rise by one a frame.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"

namespace rig {
namespace board172 {

/// A 30 fps preview of each position (configuration index): 2112 x 1188 on the wide, tele and
/// super-wide cameras, 2016 x 1136 on the front camera, the infrared camera's 1104 x 1312 and the
/// time-of-flight camera's 256 x 256.
inline constexpr std::array<uint32_t, kPositions> kPreviewConfigurations = {8, 3, 3, 0, 3, 0};
inline constexpr uint32_t kFramesPerSecond = 30;
/// The AE's frame-rate ceiling, 8.8 frames a second.
inline constexpr uint32_t kFrameRateCeiling = kFramesPerSecond << 8;
/// The channels that phase A streams together, five of the six; phase B stops the two on the
/// sensor interfaces that the time-of-flight camera and nothing else can take, and starts it.
inline constexpr std::array<uint32_t, 5> kPhaseA = {0, 1, 2, 3, 4};
inline constexpr std::array<uint32_t, 2> kStoppedForPhaseB = {3, 4};
inline constexpr std::array<uint32_t, 4> kPhaseB = {0, 1, 2, 5};
/// The front pair, whose classic capture line stamps a host frame with the time its readout
/// ended, a frame's lines after the interface latched its start (and its first frame with
/// 200,000): their frames are judged by the host metadata's counts and their rate alone.
inline constexpr std::array<uint32_t, 2> kJudgedByCount = {2, 3};
constexpr bool JudgedByCount(uint32_t channel) { return channel == 2 || channel == 3; }
/// Channel 0 runs pipeline mode 5 (the raw copied into the preview), the others mode 3.
inline constexpr uint32_t kCopyingChannel = 0;
/// The infrared camera, which has no white balance.
inline constexpr uint32_t kInfraredChannel = 3;
/// The time-of-flight camera, which shares sensor interface 3 with the infrared camera.
inline constexpr uint32_t kTimeOfFlightChannel = 5;
/// The built-in sequence the time-of-flight camera plays: its id, three all-ones words (every
/// bank and both modulations) and four banks to a transmitter-bank-context cycle.
inline constexpr std::array<uint32_t, 5> kBuiltinSequence = {101, 0xFFFF'FFFF, 0xFFFF'FFFF,
                                                             0xFFFF'FFFF, 4};
/// The sequence numbers its first cycle's frames from 10,000, bank by bank.
inline constexpr uint32_t kBuiltinFirstFrame = 10'000;
/// What the capture lines and flows log when a frame is lost.
inline constexpr const char* kDropLines[] = {"dropping frame #", "frames dropped over last",
                                             "are dropped to avoid", "buffer unavailable",
                                             "metadata unavailable"};

/// How a channel's frames at the host hold against its sensor model's records.
struct StreamVerdict {
  size_t delivered = 0;  ///< Frames at the host.
  /// Armed model frames from the first the host got to the last that started before the due time.
  size_t expected = 0;
  size_t unmatched = 0;     ///< Host frames whose time code names no model frame.
  size_t out_of_order = 0;  ///< Model frame or host count not one after the frame before.
  size_t lost = 0;          ///< Expected model frames that never came.
};

/// How a front channel's frames at the host count.
struct CountVerdict {
  size_t delivered = 0;     ///< Frames at the host.
  size_t out_of_order = 0;  ///< Host count not one after the frame before (the first: not 1).
  size_t since = 0;         ///< Frames that reached the host at or after the time asked for.
};

}  // namespace board172

class Board172Streams {
 public:
  Board172Streams(Board172& fitting, CameraClient& client, FrameHost& frames)
      : fitting_(fitting), client_(client), frames_(frames) {}

  /// Selects `channel`'s preview, lends its pools and starts it: empty when every command was
  /// done, else the step that was not.
  std::string Stream(uint32_t channel);
  /// The time-of-flight camera: its built-in sequence set, then its 256 x 256 configuration
  /// selected, its pools lent and the channel started. The sensor's sequencer has no exposure or
  /// white balance to start. Empty when every command was done, else the step that was not.
  std::string StreamTimeOfFlight();
  /// CISP_CMD_CH_STOP: whether it was done.
  bool Stop(uint32_t channel);
  /// Holds `channel`'s frames at the host against its model's; the model frames that started
  /// before `due` must all have come.
  board172::StreamVerdict Judge(uint32_t channel, Time due) const;
  /// Counts `channel`'s frames at the host by their host metadata's frame count, and those that
  /// came at or after `since`.
  board172::CountVerdict JudgeCounts(uint32_t channel, Time since) const;
  /// The size of `channel`'s buffers of `kind` in its pool report; 0 for none.
  uint32_t ReportedPoolBytes(uint32_t channel, FrameHost::Kind kind);

 private:
  template <typename Record>
  CameraClient::ChannelAnswer Command(uint16_t id, uint32_t channel, const Record& record) {
    return client_.Channel(id, CameraClient::ChannelWord(channel), record);
  }
  CameraClient::ChannelAnswer Command(uint16_t id, uint32_t channel) {
    return client_.Channel(id, CameraClient::ChannelWord(channel));
  }
  bool SetOutputToRaw(uint32_t channel, uint32_t configuration);

  Board172& fitting_;
  CameraClient& client_;
  FrameHost& frames_;
};

}  // namespace rig
