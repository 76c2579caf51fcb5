// The fields of a frame's exposure record that the statistics filter reads and writes: the
// analogue, sensor digital and ISP gains that the capture line applied to the frame (8.8 each),
// and the exposure-change compensation gain, which the exposure result names its intermediate
// gain. The record is the exposure filter's result core; these go through its named fields.
#pragma once

#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"

namespace fe_stat {

/// The frame's gains, 8.8 each.
struct ExposureGains {
  uint16_t analogue;
  uint16_t digital;  ///< The sensor's digital gain.
  uint16_t isp;
};

inline ExposureGains GainsOf(const q6isp::sMetaData& md) {
  const q6isp::sAEMetaData record = q6isp::AERecordOf(md.exposure);
  return {.analogue = record.analogGain, .digital = record.digitalGain, .isp = record.ispGain};
}

}  // namespace fe_stat
