// The constant tables of the IMX372: the four link frequencies, the read-out windows with their
// alignment, the two mode tables (A: pixel-frequency index 1, B: any other), the fine integration
// times, the lens-shading grid positions and the eight register-table sets with their version
// words.
//
// A set has twelve entries: 0-10 the mode lists, 11 the common list. The plain sets serve
// pixel-frequency index 1, the _198 sets any other; Y and N follow the chip sub-version (3: Y),
// G and L the module's project version (0x10: G). The register values are synthetic
// (imx372_synthetic_lists.cpp); the records, windows and frequencies are the chip's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx372 {

inline constexpr uint8_t kAddress = 0x20;
inline constexpr uint16_t kChipId = 0x372;
inline constexpr uint16_t kNvmBytes = 4096;
inline constexpr size_t kModes = 11;
inline constexpr size_t kSetEntries = 12;
inline constexpr size_t kCommonEntry = 11;
inline constexpr size_t kModePairs = 275;
inline constexpr size_t kCommonPairs = 423;
inline constexpr size_t kLinkFrequencies = 4;
inline constexpr uint32_t kClockA = 801'600'000;  ///< Hz, table A.
inline constexpr uint32_t kClockB = 792'000'000;  ///< Hz, table B.

/// One row of the read-out window table: window, digital crop and two alignment values, of which
/// the second is the window's row alignment (4 or 16); the first is carried unread.
struct ReadoutWindow {
  uint16_t xStart, xEnd, yStart, yEnd;
  uint16_t cropX, cropY;
  uint16_t alignmentA, alignment;
};
static_assert(sizeof(ReadoutWindow) == 16 && offsetof(ReadoutWindow, alignment) == 14);

/// `IMX372_ALPDP_Freq`: register 0x0528's value, 100 kHz (MIPI view) or 200 kHz (LPDP view).
extern const uint16_t IMX372_ALPDP_Freq[kLinkFrequencies];
extern const ReadoutWindow kReadoutWindows[kModes];
/// The same windows as the family's six-value rows, for the algorithms of the IMX343 base.
extern const imx343::ReadoutWindow kFamilyWindows[kModes];
extern const sCImageSensorConfig kConfigA[kModes];
extern const sCImageSensorConfig kConfigB[kModes];
extern const uint32_t kFineIntegration[kModes];

/// Lens-shading grids: 15 × 11 (660 bytes) up to version 1, 19 × 15 (1,140 bytes) from version 2.
inline constexpr size_t kSmallColumns = 15, kSmallRows = 11, kSmallBytes = 660;
inline constexpr size_t kLargeColumns = 19, kLargeRows = 15, kLargeBytes = 1140;
extern const float kSmallGridX[kSmallColumns];
extern const float kSmallGridY[kSmallRows];
extern const float kLargeGridX[kLargeColumns];
extern const float kLargeGridY[kLargeRows];

}  // namespace imx372

// Register-table sets (entries 0-10 modes, 11 common).
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_198_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_198_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_198_Ptrs[imx372::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_198_Ptrs[imx372::kSetEntries];

// SYNTHETIC version words (major << 16 | minor << 8 | patch): the chip's are not given.
inline constexpr uint32_t IMX372_VERSION = 0x01'0600;
inline constexpr uint32_t IMX372_198_VERSION = 0x01'0602;
