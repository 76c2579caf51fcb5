// The board's tunable tables against the rules their registers need: word-aligned offsets on
// registers of the register map's segments (so every bank takes them), never the identification
// register or the word at 0x8, values inside their masks, the Halvex offsets good at both of its
// bases, DMA configurations in every mode table, and modes that tell themselves apart.
#include <set>

#include <gtest/gtest.h>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/common/misc/Q8/q8_tunable_tables.h"
#include "q6isp/common/misc/Q8TunableManager.h"

namespace {

namespace map = q6isp::wire;
using namespace q8_tunables;

bool InSegment(uint32_t offset) {
  for (const map::sSegmentDesc& segment : map::Segments()) {
    if (offset >= segment.offset && offset <= segment.last) return true;
  }
  return false;
}

void ExpectRegisters(const sTunableEntry* table, uint32_t entries, uint32_t shift,
                     const char* name) {
  for (uint32_t i = 0; i < entries; ++i) {
    const sTunableEntry& e = table[i];
    SCOPED_TRACE(::testing::Message()
                 << name << " entry " << i << " offset 0x" << std::hex << e.offset);
    EXPECT_EQ(e.offset % 4, 0u);
    EXPECT_LT(e.offset + shift, 0x9'8000u);
    EXPECT_NE(e.offset, 0u);
    EXPECT_NE(e.offset, 0x8u);
    EXPECT_TRUE(InSegment(e.offset + shift));
    EXPECT_EQ(e.value & ~e.mask, 0u);
  }
}

TEST(TunableTables, OffsetsLieOnTheMapsRegisters) {
  ExpectRegisters(mTunableTableStatic, kStaticEntries, 0, "static");
  ExpectRegisters(mTunableTableHalvex, kHalvexEntries, 0, "Halvex");
  ExpectRegisters(mTunableTableHalvex, kHalvexEntries, 0x4'0000, "Halvex at its second base");
  for (const sTunableEntry* mode : {mTunableTableDefault, mTunableTableM2M, mTunableTableQVN,
                                    mTunableTableM2MStats0, mTunableTableM2MStats1}) {
    ExpectRegisters(mode, kModeEntries, 0, "mode");
  }
}

TEST(TunableTables, ModeTablesShareTheirRegistersAndDifferInValues) {
  const sTunableEntry* modes[] = {mTunableTableDefault, mTunableTableM2M, mTunableTableQVN,
                                  mTunableTableM2MStats0, mTunableTableM2MStats1};
  for (const sTunableEntry* mode : modes) {
    size_t dmaConfigs = 0;
    for (uint32_t i = 0; i < kModeEntries; ++i) {
      EXPECT_EQ(mode[i].offset, mTunableTableDefault[i].offset);
      dmaConfigs += mode[i].mask == Q8TunableManager::kDmaConfigMask;
    }
    EXPECT_GE(dmaConfigs, 2u);
  }
  for (size_t a = 0; a < std::size(modes); ++a) {
    for (size_t b = a + 1; b < std::size(modes); ++b) {
      size_t differ = 0;
      for (uint32_t i = 0; i < kModeEntries; ++i) differ += modes[a][i].value != modes[b][i].value;
      EXPECT_GT(differ, kModeEntries / 2) << a << " " << b;
    }
  }
  std::set<uint32_t> offsets;
  for (uint32_t i = 0; i < kModeEntries; ++i) offsets.insert(mTunableTableDefault[i].offset);
  EXPECT_EQ(offsets.size(), kModeEntries) << "one entry a register";
}

TEST(TunableTables, RealTimeDmaConfigurationsDifferOnlyInTheirFlags) {
  const sRTDmaConfig* configurations[] = {mRTDmaConfigQVN, mRTDmaConfigM2M, mRTDmaConfigM2MStats0,
                                          mRTDmaConfigM2MStats1};
  for (const sRTDmaConfig* c : configurations) {
    for (size_t i = 0; i < TunableManager::kRTDmaRecords; ++i) {
      EXPECT_EQ(c[i].channel, mRTDmaConfigDefault[i].channel) << i;
      EXPECT_EQ(c[i].read, mRTDmaConfigDefault[i].read) << i;
      EXPECT_EQ(c[i].bwr, mRTDmaConfigDefault[i].bwr) << i;
    }
  }
  // Record 29 is the QVN configuration's alone; 10 is off in M2M and M2MStats0.
  EXPECT_EQ(mRTDmaConfigQVN[29].enabled, 1);
  EXPECT_EQ(mRTDmaConfigDefault[29].enabled, 0);
  EXPECT_EQ(mRTDmaConfigM2M[10].enabled, 0);
  EXPECT_EQ(mRTDmaConfigM2MStats1[10].enabled, 1);
  EXPECT_EQ(mRTDmaConfigDefault[44].bwr, 198u);
  EXPECT_EQ(mRTDmaConfigDefault[9].read, 1);
}

}  // namespace
