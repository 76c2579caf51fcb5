// The constant tables of the IMX403: its one table of nine modes, the read-out windows, the fine
// integration times, the two arrays of agile LPDP link frequencies, the link-training list, the
// lens-shading grid positions and the three register-table sets with their version words.
//
// Every set has ten entries: 0-8 the mode lists (modes 1 and 7 share one), 9 the common list sent
// before each mode list; the first-silicon set is preceded by a preamble list. The register values
// are synthetic (imx403_synthetic_lists.cpp); the mode records, windows and frequencies are the
// chip's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx403 {

inline constexpr size_t kModes = 9;
inline constexpr size_t kSetEntries = 10;
inline constexpr size_t kCommonEntry = 9;
inline constexpr size_t kArrays = 2;
inline constexpr size_t kArray0Codes = 6;
inline constexpr size_t kArray1Codes = 7;
inline constexpr size_t kLpdpLinkPairs = 5;
inline constexpr size_t kPreamblePairs = 466;

inline constexpr uint32_t kPixelClock = 1'020'000'000;     ///< Hz, every mode.
inline constexpr uint32_t kStrobeClockWord = 0x0100'041E;  ///< 1,056 MHz / 4 / 30 = 8.8 MHz.
inline constexpr uint16_t kModeConstant = 256;
inline constexpr uint16_t kSecondModeWord = 5;
inline constexpr uint32_t kLinkSetting = 2;

/// Per-module lens-shading grids: small 15 × 11 (660 bytes), large 17 × 13 (884 bytes).
inline constexpr size_t kSmallColumns = 15, kSmallRows = 11, kSmallBytes = 660;
inline constexpr size_t kLargeColumns = 17, kLargeRows = 13, kLargeBytes = 884;
extern const float kSmallGridX[kSmallColumns];
extern const float kSmallGridY[kSmallRows];
extern const float kLargeGridX[kLargeColumns];
extern const float kLargeGridY[kLargeRows];

extern const sCImageSensorConfig IMX403_Configs[kModes];
extern const imx343::ReadoutWindow kReadoutWindows[kModes];
/// `FineIntegrationGet`, pixel clocks.
extern const uint32_t kFineIntegration[kModes];

/// Link-rate register values, units of 200 kHz (× 100,000 the MIPI view, × 200,000 the link's Hz).
extern const uint16_t IMX403_ALPDP_Freq[kArray0Codes];
extern const uint16_t IMX403_ALPDP_Freq2[kArray1Codes];

extern const imx343::RegPair kLpdpLinkList[kLpdpLinkPairs];

/// The first-silicon preamble, sent before that set's common list.
extern const sSensorRegCfgSet kPreamble;

}  // namespace imx403

// Register-table sets (entries 0-8 modes, 9 common).
extern const sSensorRegCfgSet _sSensorRegCfgIMX403_Ptrs[imx403::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_UW_Ptrs[imx403::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_YB_Ptrs[imx403::kSetEntries];

// SYNTHETIC version words (major << 16 | minor << 8 | patch): the chip's are not given.
inline constexpr uint32_t IMX403_VERSION = 0x01'0203;
inline constexpr uint32_t IMX403_ES2_UW_VERSION = 0x02'0401;
inline constexpr uint32_t IMX403_ES2_YB_VERSION = 0x02'0502;
