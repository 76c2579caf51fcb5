// The constant tables of the IMX353 and IMX353T: the mode tables (A: pixel-frequency index 1,
// B: another index, C: generation below 2; the IMX353T's one slow table), the read-out windows,
// the link frequencies with the link register list, the register-table sets of the two module
// families (RE and YB) by generation, sub-version and pixel-frequency index, their patch lists and
// version words, the register-snapshot search list and the IMX353T's per-mode pairs.
//
// A set lists the mode lists first and the family's common list last. The register values of the
// sets and patches are synthetic (imx353_synthetic_lists.cpp); the mode records are the chip's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx353 {

inline constexpr uint32_t kChipId = 0x353;
inline constexpr size_t kModes = 10;
inline constexpr size_t kModes353T = 9;
inline constexpr size_t kLinkFrequencies = 4;
inline constexpr size_t kLinkPairs = 5;
inline constexpr size_t kSifrMode = 9;

/// `IMX353_ALPDP_Freq`: the four link-frequency words (100 kHz in the MIPI view, 200 kHz in the
/// LPDP view), then the link register list of a link training.
struct AlpdpFreq {
  uint16_t words[kLinkFrequencies];
  imx343::RegPair link[kLinkPairs];
};
static_assert(sizeof(AlpdpFreq) == 28 && offsetof(AlpdpFreq, link) == 8);
extern const AlpdpFreq IMX353_ALPDP_Freq;

/// Mode tables of the IMX353 and the IMX353T.
extern const sCImageSensorConfig kConfigA[kModes];
extern const sCImageSensorConfig kConfigB[kModes];
extern const sCImageSensorConfig kConfigC[kModes];
extern const sCImageSensorConfig kConfig353T[kModes353T];

/// Rows 0-8 as the IMX343's; row 9 the full array for the SIFR mode.
extern const imx343::ReadoutWindow kReadoutWindows[kModes];

/// What the IMX353T adds to a mode's set-up on platform 164: 0x015A, 0x015B and 0x0511.
struct ModeExtra {
  uint8_t lineLengthHigh;  ///< 0x015A.
  uint8_t lineLengthLow;   ///< 0x015B.
  uint8_t linkSetting;     ///< 0x0511.
};
static_assert(sizeof(ModeExtra) == 3);
extern const ModeExtra kModeExtras353T[kModes353T];

/// The register-snapshot search list: 20 registers giving ten 16-bit values a mode.
inline constexpr size_t kSearchEntries = 20;
inline constexpr size_t kSnapshotValues = 10;
extern const sRegSearchEntry kRegSearchList[kSearchEntries];

// Set sizes: entries a set, and where its common list lies.
inline constexpr size_t kReGen1Entries = 9;   ///< Modes 0-7, common at 8.
inline constexpr size_t kReGen2Entries = 11;  ///< Modes 0-9, common at 10.
inline constexpr size_t kYbGen1Entries = 10;  ///< Modes 0-8, common at 9.
inline constexpr size_t kYbGen2Entries = 10;  ///< Modes 0-8, common at 9.
inline constexpr size_t kGen1ModePairs = 105;
inline constexpr size_t kGen1CommonPairs = 549;
inline constexpr size_t kGen2ModePairs = 289;
inline constexpr size_t kGen2CommonPairs = 388;
inline constexpr size_t kRePatchPairs = 16;
inline constexpr size_t kYbPatchPairs = 15;

/// The patch lists sent after the mode list: RE Y and N (16 pairs), YB Y, N and the Y PSRR PRQ
/// module (15 pairs).
extern const sSensorRegCfgSet kPatchREY;
extern const sSensorRegCfgSet kPatchREN;
extern const sSensorRegCfgSet kPatchYBY;
extern const sSensorRegCfgSet kPatchYBN;
extern const sSensorRegCfgSet kPatchYBPsrr;

}  // namespace imx353

// Register-table sets, modes first, the common list last.
extern const sSensorRegCfgSet sSensorRegCfgREPtrs[imx353::kReGen1Entries];
extern const sSensorRegCfgSet sSensorRegCfgREY_Ptrs[imx353::kReGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgREN_Ptrs[imx353::kReGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgREY_198_Ptrs[imx353::kReGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgREN_198_Ptrs[imx353::kReGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgYBPtrs[imx353::kYbGen1Entries];
extern const sSensorRegCfgSet sSensorRegCfgYBY_Ptrs[imx353::kYbGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgYBN_Ptrs[imx353::kYbGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgYBY_198_Ptrs[imx353::kYbGen2Entries];
extern const sSensorRegCfgSet sSensorRegCfgYBN_198_Ptrs[imx353::kYbGen2Entries];

// Version words: major << 16 | minor << 8 | patch.
inline constexpr uint32_t RE_VERSION = RegCfgVersionWord(0, 9, 9);
inline constexpr uint32_t RE_ES2_VERSION_P3 = RegCfgVersionWord(3, 4, 0);
inline constexpr uint32_t RE_ES2_198_VERSION_P3 = RegCfgVersionWord(3, 4, 2);
inline constexpr uint32_t YB_VERSION = RegCfgVersionWord(22, 0, 0);
inline constexpr uint32_t YB_ES2_VERSION = RegCfgVersionWord(2, 7, 0);
inline constexpr uint32_t YB_ES2_198_VERSION = RegCfgVersionWord(2, 7, 2);
inline constexpr uint32_t YB_ES2_VERSION_P3 = RegCfgVersionWord(3, 2, 0);
inline constexpr uint32_t YB_ES2_198_VERSION_P3 = RegCfgVersionWord(3, 2, 2);
