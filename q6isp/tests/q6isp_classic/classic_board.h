// SYNTHETIC board data of the classic test image (board 174): no maker's projector module exists,
// so it is made up to the sizes and rules its readers expect; a maker's data replaces this file.
// The debug tool's confirmation value and the projector's guard word are the firmware's own
// (synthetic there too), named here for the image's doubles and scenarios.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/filters/IC/ic_properties.h"

namespace classic_test::board {

/// The value that the debug tool passes as `b` with the capture filter's SpecialFn functions
/// 0x20180118 and 0x20171013, to confirm that it means them.
inline constexpr uint64_t kSpecialFnConfirmation = q6isp::kSpecialFnConfirmation;
/// The word that the face-depth projector driver's SpecialFn function 1 expects (property 0x10D).
inline constexpr uint64_t kProjectorGuardWord = q6isp::kProjectorGuardWord;

/// The projector module's description, words 0-16 as GetProjectorSpec fills them.
namespace projector_spec {
inline constexpr size_t kWords = 17;
inline constexpr size_t kFirstMaximumCurrent = 1;     ///< Words 1-5: channels 1-5, mA.
inline constexpr size_t kFirstCalibratedCurrent = 6;  ///< Words 6-10: channels 1-5, mA.
inline constexpr size_t kStartDuration = 11;          ///< µs, converted to sensor units at start.
inline constexpr size_t kFloodPulseWidth = 13;        ///< The calibrated flood pulse width, µs.
inline constexpr size_t kConsecutiveFloodLimit = 14;
inline constexpr size_t kFloodGapLimit = 16;  ///< µs.

inline constexpr std::array<uint32_t, kWords> kWordsOfModule = {
    0,                                  // not read
    1'500, 1'500, 1'000, 1'000, 1'000,  // maximum currents
    1'200, 1'200, 800,   800,   800,    // calibrated currents
    100,                                // start duration
    0,                                  // not read
    1'400,                              // calibrated flood pulse width
    3,                                  // consecutive floods at most
    0,                                  // not read
    1'200,                              // flood gap at most
};
}  // namespace projector_spec

/// The module's default look-up table: channels 1 and 2 light the dot projector, channel 3 the
/// flood illuminator.
inline constexpr size_t kDefaultModes = 7;

constexpr q6isp::ProjectorMode DotMode(uint32_t current, uint32_t width) {
  return {.pulses = {{.current = current, .width = width}, {.current = current, .width = width}}};
}
constexpr q6isp::ProjectorMode FloodMode(uint32_t current, uint32_t width) {
  return {.pulses = {{}, {}, {.current = current, .width = width}}};
}

inline constexpr std::array<q6isp::ProjectorMode, kDefaultModes> kDefaultTable = {
    DotMode(700, 900),
    FloodMode(450, 1'400),
    DotMode(1'000, 900),
    FloodMode(800, 1'400),
    DotMode(700, 600),
    FloodMode(450, 1'000),
    // Dot and flood together.
    q6isp::ProjectorMode{.pulses = {{.current = 500, .width = 700},
                                    {.current = 500, .width = 700},
                                    {.current = 300, .width = 700}}},
};

}  // namespace classic_test::board
