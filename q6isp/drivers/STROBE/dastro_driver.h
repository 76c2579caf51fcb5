// What the projector driver's files share: its log source and the bus time-outs of its reads.
#pragma once

#include <cstdint>

namespace dastro_driver {

inline constexpr char kLogSource[] = "q6isp/drivers/STROBE/CStrobeDastro";
/// Identity, interrupt-check reads and every write.
inline constexpr unsigned int kLongestTimeout = 0x7FFFFFFF;
/// Status and configuration reads.
inline constexpr unsigned int kStatusTimeout = 2;
inline constexpr unsigned int kOtpTimeout = 8;
inline constexpr unsigned int kDumpTimeout = 10;

}  // namespace dastro_driver
