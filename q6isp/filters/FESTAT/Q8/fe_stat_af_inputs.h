// What the AF statistics configuration reads of a frame's metadata record: the sensor
// configuration and the exposure record's three gains (8.8 each), which choose the filter bands,
// and the frame's AF flags. The exposure record's layout is the exposure filter's: its update
// flags, secondary flags and request counter, the exposure in pixel clocks and in microseconds,
// then the analogue, sensor digital and ISP gains.
//
// The record does not yet place the AF flags (hold, tuned configuration, Quadrane), the AF
// minimum gain cap or the clip-threshold mode and disable flag: until the focus filter lays them
// out they read as clear, so every frame takes the default configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"

namespace fe_stat_af {

/// Byte positions in the exposure record core.
inline constexpr size_t kAnalogueGain = 16, kDigitalGain = 18, kIspGain = 20;

struct Inputs {
  uint16_t configuration;  ///< The sensor configuration index.
  uint16_t analogGain;     ///< 8.8, as the next two.
  uint16_t digitalGain;
  uint16_t ispGain;
  uint32_t afMinGainCap;  ///< 8.8.
  uint8_t clipThresholdMode;
  bool clipThresholdDisable;
  bool holdConfiguration;
  bool tunedConfiguration;
  bool quadrane;
};

inline uint16_t CoreU16(const q6isp::sMetaData& md, size_t offset) {
  uint16_t value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&md.exposure) + offset, sizeof value);
  return value;
}

inline Inputs InputsOf(const q6isp::sMetaData& md) {
  return {
      .configuration = md.sensor.configurationIndex,
      .analogGain = CoreU16(md, kAnalogueGain),
      .digitalGain = CoreU16(md, kDigitalGain),
      .ispGain = CoreU16(md, kIspGain),
      .afMinGainCap = 0,
      .clipThresholdMode = 0,
      .clipThresholdDisable = false,
      .holdConfiguration = false,
      .tunedConfiguration = false,
      .quadrane = false,
  };
}

}  // namespace fe_stat_af
