// The boards' GPIO tables and their lists of shared (reference-counted) GPIO indices.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"

namespace gpio_tables {

inline constexpr uint16_t kNotConnectedPin = 0xFFFF;
inline constexpr uint16_t kZ7vEntries = 60;
inline constexpr uint16_t kW905Entries = 34;
inline constexpr uint16_t kT8QEntries = 9;
/// W905's entry "W905_PMU1_PP2V85_SWIDE_AVDD1".
inline constexpr uint16_t kW905SWideAvdd1 = 27;

extern const sGPIOEntry kZ7vTwoPmu[kZ7vEntries];
extern const sGPIOEntry kZ7vOnePmu[kZ7vEntries];
extern sGPIOEntry gW905[kW905Entries];
extern const sGPIOEntry kT8Q[kT8QEntries];

extern const uint32_t kZ7vShared[7];
extern const uint32_t kW905Shared[4];

/// Connects W905's entry 27 to the PMU's pin 23.
void ConnectW905SWideAvdd1();

}  // namespace gpio_tables
