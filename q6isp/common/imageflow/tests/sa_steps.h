// How the camera services' steps take their arguments and answer, for the image and its
// scenarios alike. "samotion" (first, count) appends records i of a device that tilts and turns
// slowly: time stamp kTicksApart (i + 1), status 2, gravity (i / 50, 0, -1) in single precision
// and attitude (cos ai, 0, 0, sin ai), a = kTurnPerRecord.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace graph_test::services_word {

inline constexpr uint64_t kTicksApart = 6000;  ///< 1 ms of the 6 MHz time code.
inline constexpr double kTurnPerRecord = 0.005;

/// "sagrav" and "sazmean": the service's result over the value's bits.
inline constexpr base::Field kResult{.shift = 32, .width = 32};
/// "saindex": the bracket and the allow-latest flag as it came back.
inline constexpr base::Field kLower{.shift = 0, .width = 24}, kUpper{.shift = 24, .width = 24};
inline constexpr base::Bit kLatest{48};
/// "saquat" and "saindex" when the look-up failed.
inline constexpr uint64_t kFailed = ~uint64_t{0};

}  // namespace graph_test::services_word
