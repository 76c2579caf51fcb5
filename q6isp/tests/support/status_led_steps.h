// What the status-LED steps of the capture test images take and answer, for the steps and the
// scenarios of both capture lines: the ratio that stands for a module without colour calibration,
// the fields an LED double records, and the indicator corrections that a module's calibration
// gives its LED.
#pragma once

#include <cstdint>

namespace status_led_test {

/// A module step's ratio for a module without colour calibration.
inline constexpr uint64_t kNoColorCal = 0xFFFF'FFFF;
/// A correction factor no calibration gives: nothing set it.
inline constexpr uint16_t kNoFactor = 0xFFFF;

/// What an LED double records, by the number its record step takes: the last brightness set, the
/// debug set's mode and its two values, the indicator correction (kNoFactor: none), and how many
/// brightness sets and reads it was given.
enum Field : uint64_t {
  kBrightness,
  kDebugMode,
  kDebugFirst,
  kDebugSecond,
  kFactor,
  kSets,
  kReads
};

/// A module whose colour calibration holds indicator ratio `ratio` (bytes 9-10) gives its LED the
/// correction `factor`. Worked out by hand from the ratio r, held to 512-1280 and 0 read as 1024:
/// (2^30 / r + 32) / 64, truncated.
struct CorrectionCase {
  const char* what;
  uint64_t ratio;
  uint64_t factor;
};
inline constexpr CorrectionCase kCorrectionCases[] = {
    {"ratio 800", 800, 20'972},                            // (1,342,177 + 32) >> 6
    {"ratio unset reads as 1024", 0, 16'384},              // (1,048,576 + 32) >> 6
    {"ratio below 512 is held at 512", 300, 32'768},       // (2,097,152 + 32) >> 6
    {"ratio above 1280 is held at 1280", 0x2000, 13'107},  // (838,860 + 32) >> 6
    {"no colour calibration: no correction", kNoColorCal, kNoFactor},
};

}  // namespace status_led_test
