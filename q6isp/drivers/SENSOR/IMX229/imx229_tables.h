// The IMX229's constant tables: link frequencies, modes and register lists, as its module maker
// gives them (imx229_tables.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx229 {

/// One link frequency: 12 bytes, little-endian, as the table is laid out.
struct sMipiFreq {
  uint16_t preDivider;  ///< Low byte to 0x0305.
  uint16_t multiplier;  ///< To 0x030C-0x030D.
  uint8_t csiFull;      ///< 0xD01F in modes 0, 1 and 4.
  uint8_t csiBinned;    ///< 0xD01F in modes 2 and 3.
  uint8_t reserved[2];
  uint32_t frequency;  ///< Hz a lane.
};
static_assert(sizeof(sMipiFreq) == 12);

inline constexpr size_t kMipiFreqCount = 9;
inline constexpr size_t kModeCount = 5;
inline constexpr uint32_t kPixelClock = 280'800'000;
inline constexpr uint32_t kInputClock = 12'000'000;

extern const sMipiFreq _IMX229_P84x_MIPI_Freq[kMipiFreqCount];
extern const sCImageSensorConfig kConfigs[kModeCount];

/// Register lists: (register, value) pairs.
inline constexpr size_t kCommonPairs = 32;
extern const unsigned short kCommonSettings[kCommonPairs * 2];
struct ModeSettings {
  const unsigned short* pairs;
  size_t count;
};
extern const ModeSettings kModeSettings[kModeCount];

}  // namespace imx229
