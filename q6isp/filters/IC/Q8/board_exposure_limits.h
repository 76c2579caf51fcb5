// Board 174's exposure limits of its rear camera positions: the largest analogue gain its
// module's sensor takes, the largest ISP gain, and the projector's shortest exposure. Synthetic
// board data (no module maker's figures are at hand): the IMX343A's analogue code limit 224 is
// 65,536 / (256 - 224) = 2,048 (8.0x); replace the rows with the maker's without touching code.
#pragma once

#include <array>
#include <cstdint>

namespace q6isp::board174 {

struct sExposureLimits {
  uint16_t maxAnalogGain;     ///< 8.8.
  uint32_t maxIspGain;        ///< 8.8; at most one less is used.
  uint32_t projectorMinimum;  ///< Sensor main-clock ticks.
};

/// By rear camera index (wide, tele, superwide, depth).
inline constexpr std::array<sExposureLimits, 4> kRearExposureLimits = {{
    {2048, 1024, 0},
    {2048, 1024, 0},
    {2048, 1024, 0},
    {2048, 1024, 0},
}};

}  // namespace q6isp::board174
