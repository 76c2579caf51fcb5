// The IMX303's constant data: mode tables and readout windows of both revisions, the LPDP
// link-rate table and the register lists (imx303_synthetic_tables.cpp holds the vendor lists'
// stand-ins).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"

inline constexpr size_t kIMX303Es1ModeSets = 7;
inline constexpr size_t kIMX303ProductionModeSets = 8;
inline constexpr size_t kIMX303Es1Windows = 7;
inline constexpr size_t kIMX303ProductionWindows = 9;

extern const sSensorRegCfgSet kIMX303Es1Common;                         ///< 282 pairs.
extern const sSensorRegCfgSet kIMX303Es1ModeLists[kIMX303Es1ModeSets];  ///< 87 pairs each.
extern const sSensorRegCfgSet kIMX303Es1Tail;                           ///< 78 pairs.
extern const sSensorRegCfgSet kIMX303ProductionCommon;                  ///< 299 pairs.
/// 77 (mode 0), 82 (modes 3, 5), 78 pairs.
extern const sSensorRegCfgSet kIMX303ProductionModeLists[kIMX303ProductionModeSets];

/// Link-rate codes in 200 kHz units.
inline constexpr uint16_t _IMX303_ALPDP_Freq[CImageSensorIMX303::kAgileRates] = {
    25750, 25790, 26165, 26350, 26575, 26960, 26830, 25825};

extern const sCImageSensorConfig kIMX303Es1Configs[CImageSensorIMX303::kModes];
extern const sCImageSensorConfig kIMX303ProductionConfigs[CImageSensorIMX303::kModes];
extern const CImageSensorIMX303::ReadoutWindow kIMX303Es1Readout[kIMX303Es1Windows];
extern const CImageSensorIMX303::ReadoutWindow kIMX303ProductionReadout[kIMX303ProductionWindows];

/// The register access sequence, the output patch around the swing register, and the search
/// list of the per-mode readout registers.
extern const sSensorRegCfgSet kIMX303AccessSequence;
extern const sSensorRegCfgSet kIMX303PatchHead;
extern const sSensorRegCfgSet kIMX303PatchTail;
inline constexpr size_t kIMX303ReadoutSearchEntries = 20;
extern const sRegSearchEntry kIMX303ReadoutSearch[kIMX303ReadoutSearchEntries];
