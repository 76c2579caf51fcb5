// The tunable tables of the current ISP generation: the static tables that ReLoadAllTunables
// applies (with their register bases, absolute addresses of this processor's view of the ISP),
// the five mode tables and their real-time DMA source configurations. Each table's size constant,
// named after it with "Size", counts bytes. The large tables are the board's data.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/TunableManager.h"

namespace q8_tunables {

inline constexpr uint32_t kStaticEntries = 391;
inline constexpr uint32_t kHalvexEntries = 144;
inline constexpr uint32_t kModeEntries = 535;

extern const sTunableEntry* const mTunableTableStatic;
extern const sTunableEntry* const mTunableTableHalvex;
extern const sTunableEntry mTunableTableIspAXI2AF[22];
extern const sTunableEntry64 mTunableTableObkKorvash[3];
extern const sTunableEntry mTunableTableOBKWrap[3];
extern const sTunableEntry mTunableTablePIODMA[6];
extern const sTunableEntry mTunableTableSMB[1];
extern const sTunableEntry mTunableTableMIPICSI2ISP[1];
extern const sTunableEntry mTunableTableISPCtrlR1U[2];
extern const sTunableEntry mTunableTableIspCpuDpe[1];

inline constexpr uint32_t mTunableTableStaticSize = kStaticEntries * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableHalvexSize = kHalvexEntries * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableIspAXI2AFSize = 22 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableObkKorvashSize = 3 * sizeof(sTunableEntry64);
inline constexpr uint32_t mTunableTableOBKWrapSize = 3 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTablePIODMASize = 6 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableSMBSize = 1 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableMIPICSI2ISPSize = 1 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableISPCtrlR1USize = 2 * sizeof(sTunableEntry);
inline constexpr uint32_t mTunableTableIspCpuDpeSize = 1 * sizeof(sTunableEntry);

// Register bases.
inline constexpr uint64_t kStaticBases[] = {0x2'2B80'0000, 0x2'2B90'0000};
inline constexpr uint64_t kHalvexBases[] = {0x2'2BA0'0000, 0x2'2BA4'0000};
inline constexpr uint64_t kIspAXI2AFBase = 0x2'2A00'0000;
inline constexpr uint64_t kObkKorvashBase = 0x2'2B00'0000;
inline constexpr uint64_t kOBKWrapBase = 0x2'2B40'0000;
inline constexpr uint64_t kPIODMABases[] = {0x2'2BAC'4000, 0x2'2BAC'6000};
inline constexpr uint64_t kSMBBases[] = {0x2'2BAF'0000, 0x2'2BAF'1000, 0x2'2BAF'2000,
                                         0x2'2BAF'3000};
inline constexpr uint64_t kMIPICSI2ISPBases[] = {0x2'2BAF'8000, 0x2'2BAF'A000};
inline constexpr uint64_t kISPCtrlR1UBase = 0x2'2BAE'4000;
inline constexpr uint64_t kIspCpuDpeBase = 0x2'2BF0'8000;

// Mode tables.
extern const sTunableEntry* const mTunableTableDefault;
extern const sTunableEntry* const mTunableTableM2M;
extern const sTunableEntry* const mTunableTableQVN;
extern const sTunableEntry* const mTunableTableM2MStats0;
extern const sTunableEntry* const mTunableTableM2MStats1;
inline constexpr uint32_t mTunableTableDefaultSize = kModeEntries * sizeof(sTunableEntry);

// Real-time DMA source configurations, TunableManager::kRTDmaRecords records, one a client.
extern const sRTDmaConfig* const mRTDmaConfigDefault;
extern const sRTDmaConfig* const mRTDmaConfigQVN;
extern const sRTDmaConfig* const mRTDmaConfigM2M;
extern const sRTDmaConfig* const mRTDmaConfigM2MStats0;
extern const sRTDmaConfig* const mRTDmaConfigM2MStats1;

}  // namespace q8_tunables
