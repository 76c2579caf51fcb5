// The constant tables of the IMX343 family: the register-table sets by module family and
// generation with their version words and patch lists, the three mode tables (A: generation 2
// and pixel-frequency index 1, B: generation 2 and another index, C: generation below 2), the
// read-out windows, the link frequencies and the register-snapshot search list.
//
// Every set has ten entries: 0-8 the mode lists, 9 the common list that goes before each mode
// list. The register values of the sets are synthetic (imx343_synthetic_lists.cpp); the patch
// lists and the mode records are the chip's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx343 {

inline constexpr size_t kModes = 9;
inline constexpr size_t kSetEntries = 10;
inline constexpr size_t kCommonEntry = 9;
inline constexpr size_t kLinkFrequencies = 4;

/// One row of the read-out window table: the pixel-array window and the digital crop.
struct ReadoutWindow {
  uint16_t xStart, xEnd, yStart, yEnd;
  uint16_t cropX, cropY;
};

/// A (register, value) pair of the link and patch lists.
struct RegPair {
  uint16_t reg;
  uint16_t value;
};

}  // namespace imx343

// Register-table sets (entries 0-8 modes, 9 common).
extern const sSensorRegCfgSet _sSensorRegCfgKAPtrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgKA_ES2_Ptrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgKA_ES2_198_Ptrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgHZPtrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgHZE_Ptrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgHZE_198_Ptrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgHZF_Ptrs[imx343::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgHZF_198_Ptrs[imx343::kSetEntries];

// Version words: major << 16 | minor << 8 | patch.
inline constexpr uint32_t KA_VERSION = 0x00'0909;
inline constexpr uint32_t HZ_VERSION = 0x00'0909;
inline constexpr uint32_t KA_ES2_VERSION = 0x02'0700;
inline constexpr uint32_t KA_ES2_198_VERSION = 0x02'0702;
inline constexpr uint32_t KA_ES2_VERSION_P3 = 0x03'0400;
inline constexpr uint32_t KA_ES2_198_VERSION_P3 = 0x03'0402;
inline constexpr uint32_t HZE_VERSION = 0x02'0700;
inline constexpr uint32_t HZF_VERSION = 0x02'0700;
inline constexpr uint32_t HZE_198_VERSION = 0x02'0702;
inline constexpr uint32_t HZF_198_VERSION = 0x02'0702;
inline constexpr uint32_t HZE_VERSION_P3 = 0x03'0200;
inline constexpr uint32_t HZF_VERSION_P3 = 0x03'0200;
inline constexpr uint32_t HZE_198_VERSION_P3 = 0x03'0202;
inline constexpr uint32_t HZF_198_VERSION_P3 = 0x03'0202;

namespace imx343 {

/// The patch lists of late module builds ("P3"): KA 16 pairs, HZ E and F 15 each.
extern const sSensorRegCfgSet kPatchKA;
extern const sSensorRegCfgSet kPatchHZE;
extern const sSensorRegCfgSet kPatchHZF;

/// Mode tables of the IMX343 and of the IMX343A (whose mode 6 is the 4224 x 6048 SIFR mode).
extern const sCImageSensorConfig kConfigA[kModes];
extern const sCImageSensorConfig kConfigB[kModes];
extern const sCImageSensorConfig kConfigC[kModes];
extern const sCImageSensorConfig kConfigA_343A[kModes];
extern const sCImageSensorConfig kConfigB_343A[kModes];
extern const sCImageSensorConfig kConfigC_343A[kModes];

extern const ReadoutWindow kReadoutWindows[kModes];
extern const ReadoutWindow kReadoutWindows_343A[kModes];

/// `IMX343_ALPDP_Freq`: register 0x0528's value, 100 kHz (MIPI view) or 200 kHz (LPDP view).
extern const uint16_t IMX343_ALPDP_Freq[kLinkFrequencies];

/// The five writes of a link training.
inline constexpr size_t kLpdpLinkPairs = 5;
extern const RegPair kLpdpLinkList[kLpdpLinkPairs];

/// The register-snapshot search list: 20 registers giving ten 16-bit values a mode.
inline constexpr size_t kSearchEntries = 20;
inline constexpr size_t kSnapshotValues = 10;
extern const sRegSearchEntry kRegSearchList[kSearchEntries];

}  // namespace imx343
