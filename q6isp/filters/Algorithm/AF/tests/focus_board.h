// SYNTHETIC BOARD DATA of the focus test image (board 174, channel 0): what the sensor's and the
// module's makers tune and calibrate is not available here. Every value below is chosen for the
// rig's scenes, not measured; real data replaces this file without touching code. The image's
// service doubles answer from it and the scenarios judge by it.
//
// - The AF statistics configuration: eight equal rows whose step of 32 over a straight transform
//   gives the one-shot positions 0, 32, ..., 224, 255; the tensor values; the Bayer-to-luma
//   weights are the configuration's given initial ones.
// - The peak-tracking speed table: eleven {initial, tracking} steps in lens positions.
// - The gain cap of each sensor mode, 8.8.
// - The module's focus actuator: the DW9718 with its codes of logical positions 0 and 255, and
//   the lens's settling time constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/wire/host_metadata_af.h"

namespace focus_test::board {

inline constexpr uint32_t kPlatform = 174;
inline constexpr uint32_t kChannel = 0;

/// One row of the AF statistics configuration, as the search-position generator reads it.
struct AfStatsRow {
  int16_t stepNumerator;
  uint32_t knee;
  float slope;
  float stepMultiplier;
};

/// The AF side of the sensor's AF statistics configuration.
struct AfStatsTuning {
  static constexpr size_t kRows = 8;
  int16_t bayer2YCoeff[3];  ///< Q2.14 R, G, B.
  AfStatsRow rows[kRows];
  float tensorThreshold;
  uint16_t tensorTuningCount;
  uint16_t defaultMatrixPosition;
};

inline constexpr AfStatsRow kStraightStep32{
    .stepNumerator = 32, .knee = 255, .slope = 1.0F, .stepMultiplier = 1.0F};

inline constexpr AfStatsTuning kAfStats{
    .bayer2YCoeff = {3483, 11718, 1183},
    .rows = {kStraightStep32, kStraightStep32, kStraightStep32, kStraightStep32, kStraightStep32,
             kStraightStep32, kStraightStep32, kStraightStep32},
    .tensorThreshold = 1000.0F,
    .tensorTuningCount = 1,
    .defaultMatrixPosition = 42};

/// The frame's lens-position scale factor that the rows' step is divided by.
inline constexpr float kLensPositionScale = 1.0F;

inline constexpr q6isp::wire::sFocusPeakTrackingSpeedTable kPeakTrackingSpeed = [] {
  q6isp::wire::sFocusPeakTrackingSpeedTable table{};
  for (uint32_t i = 0; i < q6isp::wire::sFocusPeakTrackingSpeedTable::kEntries; ++i) {
    table.entry[i] = {.initial = 4 + 2 * i, .tracking = 2 + i};
  }
  return table;
}();

/// Gain cap of sensor modes 0 to 3, 8.8: 16x.
inline constexpr std::array<uint32_t, 4> kMaxGainCap = {4096, 4096, 4096, 4096};

/// The module's actuator: a DW9718 on the channel's bus, focus identifier 132, address 0x0C.
inline constexpr uint16_t kFocusId = 132;
inline constexpr uint8_t kFocusBus = 0;
inline constexpr uint8_t kFocusAddress = 0x0C;
/// The driver's codes of logical positions 0 and 255.
inline constexpr uint16_t kInfinityCode = 96;
inline constexpr uint16_t kMacroCode = 1008;
/// The lens's settling time constant in microseconds: it settles inside a frame.
inline constexpr uint32_t kSettlingUs = 4000;
/// Micrometres a code, and at code 0.
inline constexpr double kMicronsPerCode = 0.1;

}  // namespace focus_test::board
