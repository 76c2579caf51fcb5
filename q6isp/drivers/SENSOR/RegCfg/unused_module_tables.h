// Register-configuration tables of the sensors and modules that no driver of this image selects
// yet: the IMX372 variants, the IMX403 and IMX503 by module code, and the IMX503's split
// phase-detection on and off sets. They share the format of every other table: entries 0 to N-2
// are the per-mode sets, entry N-1 the common initial set; the split phase-detection tables have
// one entry a mode and no common set, and may hold empty sets.
#pragma once

#include <cstddef>

#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"

inline constexpr size_t kIMX372RegCfgSets = 12;
inline constexpr size_t kIMX403RegCfgSets = 10;
inline constexpr size_t kIMX503RegCfgSets = 22;
inline constexpr size_t kIMX503SplitPDSets = 21;

extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_198_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_198_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_198_Ptrs[kIMX372RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_198_Ptrs[kIMX372RegCfgSets];

extern const sSensorRegCfgSet _sSensorRegCfgIMX403_Ptrs[kIMX403RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_YB_Ptrs[kIMX403RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_UW_Ptrs[kIMX403RegCfgSets];

extern const sSensorRegCfgSet _sSensorRegCfgIMX503_YB_Ptrs[kIMX503RegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgIMX503_UW_Ptrs[kIMX503RegCfgSets];

extern const sSensorRegCfgSet _sSplitPDEnableCfgIMX503_Ptrs[kIMX503SplitPDSets];
extern const sSensorRegCfgSet _sSplitPDDisableCfgIMX503_Ptrs[kIMX503SplitPDSets];
