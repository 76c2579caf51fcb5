// The fields of a frame's exposure record that the statistics filter reads and writes. The
// record is the exposure filter's result core, laid out by it: update flags, secondary flags and
// request counter (u16 each), the exposure in pixel clocks and in microseconds (u32 each), the
// analogue, sensor digital and ISP gains and the exposure-change compensation gain (u16 each,
// 8.8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"

namespace fe_stat {

/// Byte positions in the exposure record core.
namespace exposure_core {
inline constexpr size_t kAnalogueGain = 16, kDigitalGain = 18, kIspGain = 20,
                        kCompensationGain = 22;
}  // namespace exposure_core

inline uint16_t ExposureU16(const q6isp::sMetaData& md, size_t offset) {
  uint16_t value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&md.exposure) + offset, sizeof value);
  return value;
}

inline void SetExposureU16(q6isp::sMetaData& md, size_t offset, uint16_t value) {
  std::memcpy(reinterpret_cast<std::byte*>(&md.exposure) + offset, &value, sizeof value);
}

}  // namespace fe_stat
