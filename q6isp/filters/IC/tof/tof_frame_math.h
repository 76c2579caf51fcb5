// The depth camera's frame arithmetic: how long a tick count lasts under a modulation, and the
// byte order in which a frame goes to the sensor. Pure functions over the host records.
//
// A modulation clock tick lasts T = (800 / PLL multiplier) base ticks of 1/1.2 GHz, or one base
// tick at the base clock; modulation entry i repeats R_i times at multiplier M_i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/tof_frames.h"

namespace q6isp::tof {

inline constexpr double kBaseTickSeconds = 8.333333333333335e-10;  ///< 1 / 1.2 GHz.
inline constexpr uint8_t kAllSubFrames = 255;  ///< The duration index that sums every sub-frame.

/// The tick period: the base tick, or (800 / multiplier) base ticks; 0 for a multiplier of 0.
double TickSeconds(bool baseClock, uint16_t pllMultiplier);

/// Entry `i`'s clock multiplier and repetitions.
uint8_t ModulationMultiplier(const sCIspTofPriModulation& modulation, size_t i);
uint16_t ModulationRepetitions(const sCIspTofPriModulation& modulation, size_t i);
void ModulationEntrySet(sCIspTofPriModulation& modulation, size_t i, uint8_t multiplier,
                        uint16_t repetitions);
/// The last used entry, at most 15.
size_t ModulationLastIndex(const sCIspTofPriModulation& modulation);

/// The seconds that `ticks` last: with rep 0 the entries' continuous cycle, else sub-frame
/// `index` alone or, with index 255, every sub-frame.
float FrameDuration(uint32_t ticks, const sCIspTofPriModulation& modulation, uint8_t rep,
                    uint8_t index, double tickSeconds);

uint16_t LaserIntensityOf(const sCIspTofGlobalConfig& global);
void LaserIntensitySet(sCIspTofGlobalConfig& global, uint16_t intensity);
inline uint8_t RepOf(const sCIspTofGlobalConfig& global) { return global.r01E0; }

/// Byte order for the sensor, in place: the current layout's bank image.
void TofBankConfigSetHwByteOrder(sCIspTofBankConfig* bank);
/// The current layout's global configuration: each used repetition count and the word at 151.
void TofGlobalConfigSetHwByteOrder(sCIspTofGlobalConfig* global);
/// The engineering-sample frame, after repacking.
void TofFrameConfigSetHwByteOrder(sCIspTofFrameConfigES1* frame);

/// The hardware copy of a full frame in the current layout.
void FrameToHw(const sCIspTofFrameConfig& host, sCIspTofFrameConfigHw& hw);
/// The hardware copy of a full frame in the engineering-sample layout.
void FrameToHwES1(const sCIspTofFrameConfig& host, sCIspTofFrameConfigES1& hw);
/// An offset frame's global configuration in either layout.
void GlobalToHw(const sCIspTofGlobalConfig& host, sCIspTofGlobalConfig& hw);
void GlobalToHwES1(const sCIspTofGlobalConfig& host, sCIspTofGlobalConfigES1& hw);

}  // namespace q6isp::tof
