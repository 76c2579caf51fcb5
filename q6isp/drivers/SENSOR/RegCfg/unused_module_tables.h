// Register-configuration tables of the sensors and modules that no driver of this image selects
// yet: the IMX343 family's RE, YB and VU modules with their supplementary PSRR sets, the IMX372
// variants, the IMX403 and IMX503 by module code, and the IMX503's split phase-detection on and
// off sets. They share the format of every other table: entries 0 to N-2
// are the per-mode sets, entry N-1 the common initial set; a PSRR table is one set, sent in
// addition to its module's table; the split phase-detection tables have
// one entry a mode and no common set, and may hold empty sets.
#pragma once

#include <cstddef>

#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"

inline constexpr size_t kRERegCfgSets = 9;
inline constexpr size_t kYBRegCfgSets = 10;
inline constexpr size_t kREVariantRegCfgSets = 11;  ///< RE and VU variant tables.
inline constexpr size_t kPsrrRegCfgSets = 1;
inline constexpr size_t kIMX372RegCfgSets = 12;
inline constexpr size_t kIMX403RegCfgSets = 10;
inline constexpr size_t kIMX503RegCfgSets = 22;
inline constexpr size_t kIMX503SplitPDSets = 21;

extern const sSensorRegCfgSet _sSensorRegCfgREPtrs[kRERegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgYBPtrs[kYBRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREY_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREN_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREY_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREN_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgYBY_Ptrs[kYBRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgYBN_Ptrs[kYBRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgYBY_198_Ptrs[kYBRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgYBN_198_Ptrs[kYBRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREPN_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREPN_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUN_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUY_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUN_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUY_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUD_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUD_198_Ptrs[kREVariantRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREPN_PSRR_Ptrs[kPsrrRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREPY_PSRR_Ptrs[kPsrrRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgREPO_PSRR_Ptrs[kPsrrRegCfgSets];
extern const sSensorRegCfgSet _sSensorRegCfgVUD_PSRR_Ptrs[kPsrrRegCfgSets];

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
