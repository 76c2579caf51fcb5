// The tables of the modules that no driver selects yet keep the shape the modules' settings have:
// the number of sets, the pairs of each set, the common set last and longest, 8-bit values, and
// the split phase-detection tables' small, sometimes empty, per-mode sets.
#include "q6isp/drivers/SENSOR/RegCfg/unused_module_tables.h"

#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Expected {
  const char* name;
  const sSensorRegCfgSet* table;
  size_t entries;
  size_t modePairs;
  size_t longPairs;  ///< Pairs of the one longer mode set, the last; = modePairs if none.
  size_t commonPairs;
};

const Expected kTables[] = {
    {"RE", _sSensorRegCfgREPtrs, 9, 105, 105, 549},
    {"YB", _sSensorRegCfgYBPtrs, 10, 105, 105, 549},
    {"REY_", _sSensorRegCfgREY_Ptrs, 11, 289, 289, 388},
    {"REN_", _sSensorRegCfgREN_Ptrs, 11, 289, 289, 388},
    {"REY_198_", _sSensorRegCfgREY_198_Ptrs, 11, 289, 289, 388},
    {"REN_198_", _sSensorRegCfgREN_198_Ptrs, 11, 289, 289, 388},
    {"YBY_", _sSensorRegCfgYBY_Ptrs, 10, 289, 289, 388},
    {"YBN_", _sSensorRegCfgYBN_Ptrs, 10, 289, 289, 388},
    {"YBY_198_", _sSensorRegCfgYBY_198_Ptrs, 10, 289, 289, 388},
    {"YBN_198_", _sSensorRegCfgYBN_198_Ptrs, 10, 289, 289, 388},
    {"REPN_", _sSensorRegCfgREPN_Ptrs, 11, 281, 281, 409},
    {"REPN_198_", _sSensorRegCfgREPN_198_Ptrs, 11, 281, 281, 409},
    {"VUD_", _sSensorRegCfgVUD_Ptrs, 11, 281, 281, 409},
    {"VUD_198_", _sSensorRegCfgVUD_198_Ptrs, 11, 281, 281, 409},
    {"VUN_", _sSensorRegCfgVUN_Ptrs, 11, 275, 275, 423},
    {"VUY_", _sSensorRegCfgVUY_Ptrs, 11, 275, 275, 423},
    {"VUN_198_", _sSensorRegCfgVUN_198_Ptrs, 11, 275, 275, 423},
    {"VUY_198_", _sSensorRegCfgVUY_198_Ptrs, 11, 275, 275, 423},
    {"IMX372QPLN", _sSensorRegCfgIMX372QPLN_Ptrs, 12, 275, 275, 423},
    {"IMX372QPGN", _sSensorRegCfgIMX372QPGN_Ptrs, 12, 275, 275, 423},
    {"IMX372QPLY", _sSensorRegCfgIMX372QPLY_Ptrs, 12, 275, 275, 423},
    {"IMX372QPGY", _sSensorRegCfgIMX372QPGY_Ptrs, 12, 275, 275, 423},
    {"IMX372QPLN_198", _sSensorRegCfgIMX372QPLN_198_Ptrs, 12, 275, 275, 423},
    {"IMX372QPGN_198", _sSensorRegCfgIMX372QPGN_198_Ptrs, 12, 275, 275, 423},
    {"IMX372QPLY_198", _sSensorRegCfgIMX372QPLY_198_Ptrs, 12, 275, 275, 423},
    {"IMX372QPGY_198", _sSensorRegCfgIMX372QPGY_198_Ptrs, 12, 275, 275, 423},
    {"IMX403", _sSensorRegCfgIMX403_Ptrs, 10, 49, 51, 475},
    {"IMX403_ES2_YB", _sSensorRegCfgIMX403_ES2_YB_Ptrs, 10, 44, 46, 240},
    {"IMX403_ES2_UW", _sSensorRegCfgIMX403_ES2_UW_Ptrs, 10, 53, 55, 231},
    {"IMX503_YB", _sSensorRegCfgIMX503_YB_Ptrs, 22, 126, 127, 453},
    {"IMX503_UW", _sSensorRegCfgIMX503_UW_Ptrs, 22, 122, 123, 457},
};

TEST(UnusedModuleTables, SetsHaveTheModulesShape) {
  for (const Expected& e : kTables) {
    SCOPED_TRACE(e.name);
    size_t longer = 0;
    for (size_t m = 0; m + 1 < e.entries; ++m) {
      const uint64_t count = e.table[m].count;
      EXPECT_TRUE(count == e.modePairs || count == e.longPairs)
          << "mode set " << m << ": " << count;
      longer += count != e.modePairs;
      // Every mode set writes the same registers, in the same order, with values of its own.
      for (uint64_t i = 0; i < e.modePairs; ++i) {
        ASSERT_EQ(e.table[m].pairs[2 * i], e.table[0].pairs[2 * i])
            << "mode " << m << " pair " << i;
      }
    }
    EXPECT_EQ(longer, e.longPairs != e.modePairs ? 1u : 0u);
    const sSensorRegCfgSet& common = e.table[e.entries - 1];
    EXPECT_EQ(common.count, e.commonPairs);
    EXPECT_GT(common.count, e.longPairs);
    // The common set opens with the access code written twice.
    EXPECT_EQ(common.pairs[0], 0x30EB);
    EXPECT_EQ(common.pairs[2], 0x30EB);
    for (size_t s = 0; s < e.entries; ++s) {
      for (uint64_t i = 0; i < e.table[s].count; ++i) {
        ASSERT_LE(e.table[s].pairs[2 * i + 1], 0xFF) << "set " << s << " pair " << i;
      }
    }
  }
}

TEST(UnusedModuleTables, ModeSetsDifferByMode) {
  for (const Expected& e : kTables) {
    SCOPED_TRACE(e.name);
    std::set<std::string> distinct;
    for (size_t m = 0; m + 1 < e.entries; ++m) {
      std::string values;
      for (uint64_t i = 0; i < e.table[m].count; ++i) values += char(e.table[m].pairs[2 * i + 1]);
      distinct.insert(values);
    }
    EXPECT_EQ(distinct.size(), e.entries - 1);
  }
}

TEST(UnusedModuleTables, SupplementarySetsAreOneSetOf17Pairs) {
  for (const sSensorRegCfgSet* table :
       {_sSensorRegCfgREPN_PSRR_Ptrs, _sSensorRegCfgREPY_PSRR_Ptrs, _sSensorRegCfgREPO_PSRR_Ptrs,
        _sSensorRegCfgVUD_PSRR_Ptrs}) {
    ASSERT_EQ(table[0].count, 17u);
    for (uint64_t i = 0; i < 17; ++i) EXPECT_LE(table[0].pairs[2 * i + 1], 0xFF);
  }
  static_assert(sizeof(_sSensorRegCfgREPN_PSRR_Ptrs) == sizeof(sSensorRegCfgSet));
}

TEST(UnusedModuleTables, SplitPhaseDetectionSetsAreSmallAndSometimesEmpty) {
  for (const sSensorRegCfgSet* table :
       {_sSplitPDEnableCfgIMX503_Ptrs, _sSplitPDDisableCfgIMX503_Ptrs}) {
    size_t empty = 0;
    for (size_t m = 0; m < 21; ++m) {
      EXPECT_LE(table[m].count, 11u) << "mode " << m;
      empty += table[m].count == 0;
      for (uint64_t i = 0; i < table[m].count; ++i) EXPECT_LE(table[m].pairs[2 * i + 1], 0xFF);
    }
    EXPECT_GT(empty, 0u);
    EXPECT_LT(empty, 21u);
  }
}

}  // namespace
