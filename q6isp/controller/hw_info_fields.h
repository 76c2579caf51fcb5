// What the channel controller reads of a module's hardware information (`sCICHwInfo`, filled by
// the capture filter's HwInfoGet), by what it means: the record's fields are named after where
// the capture line copies them from, these after what the controller does with them.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp::hw_info {

/// The module's colour calibration: present, its calibration word and two ratios.
inline bool ColorCalValid(const sCICHwInfo& hw) { return hw.moduleByte[0] != 0; }
inline uint32_t ColorCalWord(const sCICHwInfo& hw) { return hw.moduleA; }
inline uint16_t ColorCalRatio(const sCICHwInfo& hw, int n) { return hw.moduleValue[n]; }

/// The absolute colour calibration {low-CCT R/G, B/G, high-CCT R/G, B/G} and its valid byte.
inline uint16_t AbsColorCal(const sCICHwInfo& hw, int n) { return hw.moduleC[n]; }
inline uint8_t AbsColorCalValid(const sCICHwInfo& hw) { return hw.moduleByte[1]; }

/// The optical stabiliser: non-zero when the module has one.
inline uint32_t OisKind(const sCICHwInfo& hw) { return hw.stabiliserPresent; }
/// Focus present, closed loop (position sensor of the first kind), position sensor of the
/// second kind.
inline bool FocusPresent(const sCICHwInfo& hw) { return (hw.focusFlags & 1u) != 0; }
inline bool ApsFlagA(const sCICHwInfo& hw) { return (hw.focusFlags & 2u) != 0; }
inline bool ApsFlagB(const sCICHwInfo& hw) { return (hw.focusFlags & 4u) != 0; }

/// Full-resolution capture: the sensor supports it, and its line rate.
inline uint8_t QuadCaptureFlag(const sCICHwInfo& hw) { return hw.moduleD; }
inline uint32_t LineRate(const sCICHwInfo& hw) { return hw.moduleF; }

}  // namespace q6isp::hw_info
