// The IMX405's and IMX505's register-configuration tables and version words. Sets 0 to N-2 serve
// the modes by their register-set index, set N-1 is the common initial set. The first IMX405
// revision also takes a preamble that belongs to no table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"

inline constexpr size_t kIMX405RegCfgSets = 10;
inline constexpr size_t kIMX405CommonSet = kIMX405RegCfgSets - 1;
inline constexpr size_t kIMX505RegCfgSets = 9;
inline constexpr size_t kIMX505CommonSet = kIMX505RegCfgSets - 1;

/// First IMX405 revision (below 2).
extern const sSensorRegCfgSet _sSensorRegCfgIMX405_Ptrs[kIMX405RegCfgSets];
/// IMX405 revision 2 and later.
extern const sSensorRegCfgSet _sSensorRegCfgIMX405_ES2_Ptrs[kIMX405RegCfgSets];
/// Every IMX505 revision.
extern const sSensorRegCfgSet _sSensorRegCfgIMX505_Ptrs[kIMX505RegCfgSets];
/// The first-revision preamble: 248 pairs, its 224 data bytes each a write of 0x620B.
extern const sSensorRegCfgSet _sSensorRegCfgIMX405_Preamble;

extern const uint32_t _IMX405_VERSION_ES2;
extern const uint32_t _IMX405_VERSION_24MHZ_ES2;
/// The numbers printed where a table has no version word.
inline constexpr uint32_t kIMX405Es1Version = RegCfgVersionWord(0, 3, 3);
inline constexpr uint32_t kIMX505Version = RegCfgVersionWord(1, 0, 4);
