// What the channel test image and its scenarios share: the image's name, its boot lines and the
// names of what power-on builds. The scenarios run the image's steps over the debug agent; each
// package adds its steps as <prefix>_steps.cpp in this folder, with names that begin with its
// two-letter prefix.
#pragma once

#include <cstddef>

namespace channels_test {

inline constexpr char kImageName[] = "isp_channels";
/// The camera controller on "IO", and the channel controller that its power-on creates.
inline constexpr char kTopControllerName[] = "ISP";
inline constexpr char kControllerName[] = "MSC";
inline constexpr size_t kChannels = 6;

/// Logged once the controller is powered on and the harness answers.
inline constexpr char kReady[] = "isp_channels: ready\n";
/// Logged instead when power-on made no channel controller.
inline constexpr char kNotBuilt[] = "isp_channels: no channel controller\n";

}  // namespace channels_test
