// The constant tables of the IMX356A: `IMX356A_ALPDP_Freq` (the link-frequency words, the
// lens-shading grid coordinates of both grids and the register-snapshot search list, in that
// order), the register sets of the three fab families (VUN, VUY, VUD, each with a 198 twin; mode
// 9 on mode 6's list) with the VUD supplementary list, and the version words. Modes, windows and
// fine integration are the IMX356's. The register values of the sets are synthetic
// (imx356a_synthetic_lists.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"

namespace imx356a {

inline constexpr size_t kLinkFrequencies = 4;
inline constexpr size_t kSearchEntries = 20;
inline constexpr size_t kSetEntries = 11;  ///< Modes 0-9, common at 10.
inline constexpr size_t kCommonEntry = 10;
inline constexpr size_t kNYModePairs = 275;
inline constexpr size_t kNYCommonPairs = 423;
inline constexpr size_t kDModePairs = 281;
inline constexpr size_t kDCommonPairs = 409;
inline constexpr size_t kPsrrPairs = 17;

// The two lens-shading grids: 15 x 11 below LSC revision 2, 17 x 13 from it.
inline constexpr size_t kSmallColumns = 15, kSmallRows = 11, kSmallBytes = 660;
inline constexpr size_t kLargeColumns = 17, kLargeRows = 13, kLargeBytes = 884;

struct AlpdpFreq {
  uint16_t words[kLinkFrequencies];
  float smallX[kSmallColumns];
  float smallY[kSmallRows];
  float largeX[kLargeColumns];
  float largeY[kLargeRows];
  sRegSearchEntry search[kSearchEntries];
};
static_assert(offsetof(AlpdpFreq, smallX) == 8 && offsetof(AlpdpFreq, largeX) == 112 &&
              offsetof(AlpdpFreq, search) == 232 && sizeof(AlpdpFreq) == 312);
extern const AlpdpFreq IMX356A_ALPDP_Freq;

}  // namespace imx356a

extern const sSensorRegCfgSet sSensorRegCfgVUN_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUN_198_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUY_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUY_198_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUD_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUD_198_Ptrs[imx356a::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgVUD_PSRR_Ptrs[1];

inline constexpr uint32_t VUN_VERSION = RegCfgVersionWord(4, 7, 3);
inline constexpr uint32_t VUN_198_VERSION = RegCfgVersionWord(4, 7, 2);
inline constexpr uint32_t VUY_VERSION = RegCfgVersionWord(4, 7, 3);
inline constexpr uint32_t VUY_198_VERSION = RegCfgVersionWord(4, 7, 2);
inline constexpr uint32_t VUD_VERSION = RegCfgVersionWord(4, 5, 1);
inline constexpr uint32_t VUD_198_VERSION = RegCfgVersionWord(4, 5, 0);
