// Gain-code queries: see gain_code.h.
#include "q6isp/drivers/SENSOR/gain_code.h"

#include <algorithm>

namespace sensor_kit {

uint16_t ReciprocalGainCode(uint16_t& gain, uint16_t maxCode) {
  const uint32_t asked = std::max<uint32_t>(gain, kUnityGain);
  uint32_t code = std::min<uint32_t>(256 - 65536 / asked, maxCode);
  uint32_t achieved = 65536 / (256 - code);
  if (asked < achieved && code != 1 && code != 0) {
    --code;
    achieved = 65536 / (256 - code);
  }
  gain = static_cast<uint16_t>(achieved);
  return static_cast<uint16_t>(code);
}

uint16_t GainTableCode(const GainStep* table, size_t count, uint16_t& gain) {
  for (size_t k = 0; k + 1 < count; ++k) {
    if (table[k + 1].gain > gain) {
      gain = table[k].gain;
      return table[k].code;
    }
  }
  gain = table[count - 1].gain;
  return table[count - 1].code;
}

}  // namespace sensor_kit
