// The OV9762's constant tables: the board sets (link frequencies, modes, timing lists), the gain
// steps and the given lists (ov9762_tables.cpp), and the initial lists beyond their named
// registers (ov9762_synthetic_lists.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/gain_code.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace ov9762 {

inline constexpr size_t kModeCount = 6;
inline constexpr size_t kGainSteps = 64;

struct sMipiFreq {
  uint16_t pll;  ///< High byte to 0x30B3, low byte to 0x30B4.
  uint32_t frequency;
};

struct ModeSettings {
  const unsigned short* pairs;
  size_t count;
};

/// What a board chooses.
struct BoardSet {
  const sMipiFreq* mipi;
  size_t mipiCount;
  const sCImageSensorConfig* modes;
  const unsigned short* timing;  ///< 4 pairs.
};

inline constexpr size_t kTimingPairs = 4;
/// The set of `board`.
const BoardSet& BoardSetOf(uint32_t board);

extern const sMipiFreq OV9762_MIPI_Freq_R38[8];
extern const sMipiFreq OV9762_MIPI_Freq_R47[16];
extern const sMipiFreq OV9762_MIPI_Freq_V63S[16];
extern const sMipiFreq OV9762_MIPI_Freq_V63[15];
extern const sensor_kit::GainStep kGainTable[kGainSteps];

inline constexpr size_t kCommonPairs = 50;
extern const unsigned short kCommonSettings[kCommonPairs * 2];
extern const ModeSettings kModeSettings[kModeCount];
extern const unsigned short kTemperatureSettings[7 * 2];
extern const unsigned short kTemperatureCalibrated[1 * 2];

}  // namespace ov9762
