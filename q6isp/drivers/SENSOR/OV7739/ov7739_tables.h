// The OV7739's and OV7736's constant tables: modes, the analogue gain steps (ov7739_tables.cpp)
// and the initial register lists (ov7739_synthetic_lists.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/gain_code.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace ov7739 {

inline constexpr size_t kModeCount = 2;
inline constexpr size_t kOV7736ModeCount = 1;
inline constexpr size_t kGainSteps = 64;

extern const sCImageSensorConfig kConfigs[kModeCount];
extern const sCImageSensorConfig kOV7736Configs[kOV7736ModeCount];
extern const sensor_kit::GainStep kGainTable[kGainSteps];

extern const unsigned short kSettings0Board8[91 * 2];
extern const unsigned short kSettings0[91 * 2];
extern const unsigned short kSettings1[92 * 2];
extern const unsigned short kSettings2[92 * 2];
extern const unsigned short kOV7736SettingsBoard7[105 * 2];
extern const unsigned short kOV7736Settings[105 * 2];

}  // namespace ov7739
