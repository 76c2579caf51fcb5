// What the AF statistics configuration reads of a frame's metadata record: the sensor
// configuration and the exposure record's three gains (8.8 each), which choose the filter bands,
// and the frame's AF flags.
//
// The record does not yet place the AF flags (hold, tuned configuration, Quadrane), the AF
// minimum gain cap or the clip-threshold mode and disable flag: until the focus filter lays them
// out they read as clear, so every frame takes the default configuration.
#pragma once

#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/FESTAT/fe_stat_metadata.h"

namespace fe_stat_af {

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

inline Inputs InputsOf(const q6isp::sMetaData& md) {
  const fe_stat::ExposureGains gains = fe_stat::GainsOf(md);
  return {
      .configuration = md.sensor.configurationIndex,
      .analogGain = gains.analogue,
      .digitalGain = gains.digital,
      .ispGain = gains.isp,
      .afMinGainCap = 0,
      .clipThresholdMode = 0,
      .clipThresholdDisable = false,
      .holdConfiguration = false,
      .tunedConfiguration = false,
      .quadrane = false,
  };
}

}  // namespace fe_stat_af
