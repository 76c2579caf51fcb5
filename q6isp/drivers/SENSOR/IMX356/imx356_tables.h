// The constant tables of the IMX356: `IMX356_ALPDP_Freq` (the link-frequency words, the read-out
// windows with their alignment, the link register list, mode tables A and B, the
// fine-integration table and the register-snapshot search list, in that order), the REP register
// sets (N and its 198 twin, mode 9 on mode 6's list) with the three fab lists, and the version
// words. The register values of the sets are synthetic (imx356_synthetic_lists.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx356 {

inline constexpr uint32_t kChipId = 0x356;
inline constexpr size_t kModes = 10;
inline constexpr size_t kLinkFrequencies = 4;
inline constexpr size_t kLinkPairs = 5;
inline constexpr size_t kSearchEntries = 20;
inline constexpr size_t kSetEntries = 11;  ///< Modes 0-9, common at 10.
inline constexpr size_t kCommonEntry = 10;
inline constexpr size_t kModePairs = 281;
inline constexpr size_t kCommonPairs = 409;
inline constexpr size_t kFabPairs = 17;

/// A read-out window row: the array window, the digital crop and the column and line alignment.
struct WindowRow {
  int16_t xStart, xEnd, yStart, yEnd;
  int16_t cropX, cropY;
  int16_t columnAlign, lineAlign;
};
static_assert(sizeof(WindowRow) == 16 && offsetof(WindowRow, lineAlign) == 14);

struct AlpdpFreq {
  uint16_t words[kLinkFrequencies];
  WindowRow windows[kModes];
  imx343::RegPair link[kLinkPairs];
  sCImageSensorConfig tableA[kModes];  ///< Pixel-frequency index 1.
  sCImageSensorConfig tableB[kModes];  ///< Any other index.
  uint32_t fineIntegration[kModes];    ///< Pixel clocks.
  sRegSearchEntry search[kSearchEntries];
};
static_assert(offsetof(AlpdpFreq, windows) == 8 && offsetof(AlpdpFreq, link) == 168 &&
              offsetof(AlpdpFreq, tableA) == 188 && offsetof(AlpdpFreq, tableB) == 708 &&
              offsetof(AlpdpFreq, fineIntegration) == 1228 && offsetof(AlpdpFreq, search) == 1268 &&
              sizeof(AlpdpFreq) == 1348);
extern const AlpdpFreq IMX356_ALPDP_Freq;

/// The windows as the family's base algorithms read them (array window and crop).
extern const imx343::ReadoutWindow kReadoutWindows[kModes];

}  // namespace imx356

extern const sSensorRegCfgSet sSensorRegCfgREPN_Ptrs[imx356::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgREPN_198_Ptrs[imx356::kSetEntries];
extern const sSensorRegCfgSet sSensorRegCfgREPN_PSRR_Ptrs[1];
extern const sSensorRegCfgSet sSensorRegCfgREPY_PSRR_Ptrs[1];
extern const sSensorRegCfgSet sSensorRegCfgREPO_PSRR_Ptrs[1];

inline constexpr uint32_t REPN_VERSION = RegCfgVersionWord(4, 2, 6);
inline constexpr uint32_t REPN_198_VERSION = RegCfgVersionWord(4, 2, 7);
inline constexpr uint32_t REPY_VERSION = REPN_VERSION;
inline constexpr uint32_t REPY_198_VERSION = REPN_198_VERSION;
inline constexpr uint32_t REPO_VERSION = REPN_VERSION;
inline constexpr uint32_t REPO_198_VERSION = REPN_198_VERSION;
