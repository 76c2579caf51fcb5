// The 3A test image's board: what only a maker could supply, here synthetic. Sensor S on the rear
// channels 0, 1, 4 and 5, sensor I on the infrared channel 3, C0 (the statistics' chroma set-up,
// the white-balance engine's built-in slave configuration) and the scenes' lights. Shared by the
// image, which programs the filters with it, and the scenario, which lights the scene with it.
#pragma once

#include <cstdint>

#include "q6isp/common/ae_records.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace test3a::board {

/// A sensor: its exposure limits as the exposure engine takes them, and where it starts.
struct Sensor {
  q6isp::sEITParams limits;
  uint32_t startIntegration;  ///< Ticks, at unity gain.
};

/// The mode word and kind that the channel controller puts in every exposure-limits record.
inline constexpr uint32_t kModeWord = 0x8000'0000 | 3;
inline constexpr uint32_t kKind = 4;

/// Sensor S: 42 MHz, lines of 1,120 ticks (26.667 us), 1,250 lines a frame at a fixed 30 fps.
inline constexpr Sensor kSensorS{
    .limits = {.configuration = 0,
               .virtFrmWidth = 1120,
               .virtFrmHeight = 1250,
               .maxVirtFrmHeight = 1250,
               .minimumEIT = 1120,
               .lineLimits = {},
               .maxAGC = 4096,
               .maxHighAGC = 4096,
               .clockRate = 42'000'000,
               .binningGain = 256,
               .binningGainHigh = 256,
               .maxFrameRate = 7680,
               .modeWord = kModeWord,
               .kind = kKind,
               .readOutAlignment = 0,
               .readOutEnable = 0,
               .reserved64 = 0,
               .splitPDSupported = 0,
               .splitPDLineLength = 0},
    .startIntegration = 420'000,  // 10 ms.
};

/// Sensor I: 24 MHz, lines of 640 ticks, 1,250 lines.
inline constexpr Sensor kSensorI{
    .limits = {.configuration = 0,
               .virtFrmWidth = 640,
               .virtFrmHeight = 1250,
               .maxVirtFrmHeight = 1250,
               .minimumEIT = 640,
               .lineLimits = {},
               .maxAGC = 4096,
               .maxHighAGC = 4096,
               .clockRate = 24'000'000,
               .binningGain = 256,
               .binningGainHigh = 256,
               .maxFrameRate = 7680,
               .modeWord = kModeWord,
               .kind = kKind,
               .readOutAlignment = 0,
               .readOutEnable = 0,
               .reserved64 = 0,
               .splitPDSupported = 0,
               .splitPDLineLength = 0},
    .startIntegration = 172'800,  // 7,200 us.
};

inline constexpr uint32_t kRearChannels[] = {0, 1, 4, 5};
inline constexpr uint32_t kInfraredChannel = 3;
inline constexpr uint32_t kWhiteBalanceChannels[] = {0, 1, 4};

/// The module id of channel 1's camera, which sees the cool light as the default matching model
/// predicts.
inline constexpr uint32_t kChannel1ModuleId = 74'049;

/// C0: luma weights (930, 2,759, 407) in the first matrix's second row, the rotation (2,402,
/// 3,318) in Q12 as the second matrix's first column, chroma offsets (117, 66).
inline constexpr q6isp::sFEStatCSCConfig CscC0() {
  q6isp::sFEStatCSCConfig c{};
  c.ccm[3] = 930;
  c.ccm[4] = 2759;
  c.ccm[5] = 407;
  c.csc[0] = 4096;
  c.csc[3] = 2402;
  c.csc[6] = 3318;
  c.offset[1] = 117;
  c.offset[2] = 66;
  return c;
}

/// C0's histogram: range word 256 (no scaling of the chroma values), scales 16,384 and 65,536.
inline constexpr q6isp::sFEStatColorHistConfig ColorHistC0() {
  q6isp::sFEStatColorHistConfig c{};
  c.range = 256;
  c.scaleA = 16'384;
  c.scaleB = 65'536;
  return c;
}

/// The scenes' lights: R/G and B/G of a grey surface, and the grey's divisor K (E / K per pixel).
struct Light {
  double red, blue;
};
inline constexpr Light kGreyLight{1.0, 1.0};
inline constexpr Light kWarmLight{0.57657, 0.45325};  ///< W.
inline constexpr Light kCoolLight{0.44040, 0.63398};  ///< D.
/// D as channel 1's module sees it.
inline constexpr Light kCoolLightChannel1{4096.0 / 8461, 4096.0 / 6287};
inline constexpr double kGreyDivisor = 15'000;
/// White-balance scenes are lit so that G = 100 at the start exposure.
inline constexpr double kWhiteBalanceDivisor = 420'000 / 100.0;
/// The infrared level is E in microseconds / this.
inline constexpr double kInfraredDivisor = 200;

}  // namespace test3a::board
