// The constant tables of the IMX503: `IMX503_Configs` (21 modes), the read-out windows, the fine
// integration times, the two agile LPDP arrays, the two register-table sets (YB, UW) with the two
// preambles sent for every module, and the split phase-detection enable and disable lists.
//
// A set has 22 entries: 0-20 the mode lists, 21 the common list. The register values of the
// initialisation lists are synthetic (imx503_synthetic_lists.cpp); the mode records, windows,
// frequencies and the split phase-detection lists are the chip's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx503 {

inline constexpr size_t kModes = 21;
inline constexpr size_t kSetEntries = 22;
inline constexpr size_t kCommonEntry = 21;
inline constexpr size_t kArrayCodes = 6;  ///< In both arrays.
inline constexpr size_t kPreambleAPairs = 34;
inline constexpr size_t kPreambleBPairs = 454;
inline constexpr uint32_t kPixelClock = 1'020'000'000;  ///< Hz, every mode.
/// The mode that runs on agile array 1, and the modes without split phase detection.
inline constexpr unsigned kArray1Mode = 7;
inline constexpr unsigned kNoSplitModes[3] = {7, 11, 19};

extern const sCImageSensorConfig IMX503_Configs[kModes];
extern const imx343::ReadoutWindow kReadoutWindows[kModes];
extern const uint32_t kFineIntegration[kModes];

extern const uint16_t IMX503_ALPDP_Freq[kArrayCodes];
extern const uint16_t IMX503_ALPDP_Freq2[kArrayCodes];

/// Sent for every module before the set's common list.
extern const sSensorRegCfgSet kPreambleA;
extern const sSensorRegCfgSet kPreambleB;

}  // namespace imx503

// Register-table sets (entries 0-20 modes, 21 common).
extern const sSensorRegCfgSet _sSensorRegCfgIMX503_YB_Ptrs[imx503::kSetEntries];
extern const sSensorRegCfgSet _sSensorRegCfgIMX503_UW_Ptrs[imx503::kSetEntries];
/// Split phase detection: one list a mode, of (register, value) pairs whose low byte is written.
extern const sSensorRegCfgSet _sSplitPDEnableCfgIMX503_Ptrs[imx503::kModes];
extern const sSensorRegCfgSet _sSplitPDDisableCfgIMX503_Ptrs[imx503::kModes];

// SYNTHETIC version words (major << 16 | minor << 8 | patch): the chip's are not given.
inline constexpr uint32_t IMX503_YB_VERSION = 0x01'0300;
inline constexpr uint32_t IMX503_UW_VERSION = 0x01'0301;
