// What the classic capture line's test image and its scenarios share: the image's name, its boot
// lines, board 174's channels as the scenarios use them, and the step harness's conventions. The
// scenarios run the image's steps over the debug agent; each package adds its steps as
// <prefix>_steps.cpp in this folder, with names of at most eight characters that begin with its
// two-letter prefix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace classic_test {

inline constexpr char kImageName[] = "q6isp_classic";
/// The camera controller on "IO", and the channel controller that its power-on creates.
inline constexpr char kTopControllerName[] = "ISP";
inline constexpr char kControllerName[] = "MSC";
inline constexpr size_t kChannels = 6;

/// Logged once the controller is powered on and the harness answers.
inline constexpr char kReady[] = "q6isp_classic: ready\n";
/// Logged instead when power-on made no channel controller.
inline constexpr char kNotBuilt[] = "q6isp_classic: no channel controller\n";

/// Board 174's front pair: camera 0 and 1 of "ICWrapperDualFront".
inline constexpr uint32_t kFrontRgbChannel = 2;
inline constexpr uint32_t kFrontIrChannel = 3;
inline constexpr char kFrontWrapperName[] = "ICWrapperDualFront";
inline constexpr char kFrontRgbName[] = "FrontRGB";
inline constexpr char kFrontIrName[] = "FrontIR";
/// The IMX354 of the front colour camera: I2C bus 2, address 0x10, MIPI 0, SIF 3.
inline constexpr unsigned kFrontSensorBus = 2;
inline constexpr uint8_t kFrontSensorAddress = 0x10;
inline constexpr unsigned kFrontSif = 3;

/// Boot argument 16: with value 2 the rear cameras run on the classic line too.
inline constexpr unsigned kRearLineBootArgument = 16;
inline constexpr uint32_t kRearOnClassicLine = 2;

/// A step's answer to a channel or an argument out of range, and to a question about a double
/// that has recorded nothing of the kind yet.
inline constexpr uint64_t kBadArgument = 0xBAD0'A5C5;
inline constexpr uint64_t kNothingYet = 0xCA11'0000'0000'0000;

}  // namespace classic_test
