// What the channel test image and its scenarios share: the image's name, its boot lines and the
// names of what power-on builds. The scenarios run the image's steps over the debug agent; each
// package adds its steps as <prefix>_steps.cpp in this folder, with names that begin with its
// two-letter prefix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace channels_test {

inline constexpr char kImageName[] = "isp_channels";
/// The camera controller on "IO", and the channel controller that its power-on creates.
inline constexpr char kTopControllerName[] = "ISP";
inline constexpr char kControllerName[] = "MSC";
inline constexpr size_t kChannels = 6;
/// START's selection of the wide (0) and tele (1) channels: mode 1 with channels 0 and 1. Mode 0
/// (a selection of 0) lets board 174 choose channels 0 and 2.
inline constexpr uint32_t kStartWideAndTele = 0x031;

/// Logged once the controller is powered on and the harness answers.
inline constexpr char kReady[] = "isp_channels: ready\n";
/// Logged instead when power-on made no channel controller.
inline constexpr char kNotBuilt[] = "isp_channels: no channel controller\n";

/// "chic" (channel, call, value): a capture operation that the step calls on the channel's capture
/// stand-in through CICBase, as the controller's commands do; its answer is what the operation
/// gave back.
enum class StandInCall : uint64_t {
  kPropertyRead = 1,  ///< PropertyRead(value): the value read.
  kFocusPosition,     ///< FocusLimitsSet(100, 900), FocusPositionSet(value), FocusConfigGet: near
                      ///< | far << 16 | position << 32.
  kMetaDataSize,      ///< MetaDataSizeGet.
  kStreamingMode,     ///< StreamingModeSet(value), StreamingModeGet: the mode.
  kZoomUpdate,        ///< ZoomUpdate with zoomUpdateSeq = value: its result.
  kPowerSupply,       ///< PowerSupplyInfoGet with request word `value`: request | T0 × 100 << 32.
  kConfiguration,     ///< ConfigurationGet(value): W1 | width << 32, or the failure.
};

}  // namespace channels_test
