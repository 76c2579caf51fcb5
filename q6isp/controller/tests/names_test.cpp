// The names of the camera's commands and of its trace events, against the pairs that the host's
// documentation quotes.
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/wire/command.h"

namespace {

// An expected pair: the id handed to a lookup and the exact text it must return, for commands and
// trace events alike.
struct Row {
  uint64_t id;
  const char* name;
};

TEST(CommandNames, NameTheQuotedIdsAndNoOthers) {
  const Row named[] = {
      {0x0000, "CISP_CMD_START"},
      {0x0021, "CISP_CMD_SUSPEND"},
      {0x0104, "CISP_CMD_CH_BUFFER_RETURN"},
      {0x0163, "CISP_CMD_CH_REPLAY_SIFDMA_ENABLE"},
      {0x0B01, "CISP_CMD_CH_OUTPUT_CONFIG_SET"},
      {0x0200, "CISP_CMD_CH_AE_START"},
      {0x0E00, "CISP_CMD_CH_FRAMEDONE_TIMEOUT"},
      {0x0E05, "CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP"},
      {0x0E09, "CISP_CMD_CH_ISP_LINE_INTERRUPT"},
      {0x3406, "CISP_CMD_CH_MULTICAM_MASTER_SLAVE_PARAMS_SET"},
      {0x4602, "CISP_CMD_CH_MC_AOP_ISP_INFO_SET"},
      {0x7000, "CISP_CMD_BACK_CHANNEL_RPC"},
      {0x8208, "CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET"},
      {0x0681, "CISP_CMD_CH_LC_DYNAMIC_VOLTAGE_MARGIN_SET"},
      {0xC601, "CISP_CMD_VELMO_CH_RAW_PDP_ENABLE"},
  };
  for (const Row& row : named) {
    const char* name = GetString_eCIspCmdID(row.id);
    // A missing name ends the test here, leaving later rows unchecked; a wrong name is recorded
    // and the loop goes on.
    ASSERT_NE(name, nullptr) << std::hex << row.id;
    EXPECT_STREQ(name, row.name);
  }
  // 0x0022 and 0x0164 directly follow quoted ids, so a run one entry too long shows up here.
  // 0x1'0000'0000 has zero in its low 32 bits, the id of CISP_CMD_START, so a lookup that narrowed
  // its argument would return that name instead of null.
  for (const uint64_t id : {uint64_t{0x0022}, uint64_t{0x0164}, uint64_t{0xFFFF},
                            uint64_t{0x1'0000'0000}, uint64_t{0x1'0000'0000} | 0x0000}) {
    EXPECT_EQ(GetString_eCIspCmdID(id), nullptr) << std::hex << id;
  }
}

/// 854 ids in 45 runs of consecutive ids, none twice, each name its own.
TEST(CommandNames, HaveEightHundredFiftyFourRowsInFortyFiveRuns) {
  std::set<uint64_t> ids;
  std::set<std::string> names;
  size_t runs = 0;
  bool previous = false;
  for (uint64_t id = 0; id <= 0xFFFF; ++id) {
    const char* name = GetString_eCIspCmdID(id);
    if (name != nullptr) {
      ids.insert(id);
      names.insert(name);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(std::string(name).rfind("CISP_CMD_", 0), 0u) << name;
    }
    // The 0x0600 run and the 0x0680 run do not touch, nor do any two others.
    if (name != nullptr && !previous) ++runs;
    // A run is counted where a named id follows an unnamed one; starting from false lets id 0 open
    // the first.
    previous = name != nullptr;
  }
  EXPECT_EQ(ids.size(), 854u);
  // Two ids sharing a name would collapse in the set and give 853.
  EXPECT_EQ(names.size(), 854u);
  EXPECT_EQ(runs, 45u);
}

TEST(TraceEvents, NameTheQuotedEvents) {
  const Row named[] = {
      {256, "KTRACE_EVENT_B_FD"},
      {380, "KTRACE_EVENT_MSC_CONFIGDRV_AVAILABLE"},
      {381, "KTRACE_EVENT_MSC_TUNABLE_DONE"},
      {409, "KTRACE_EVENT_ALGO_DOWNSTREAMINIT"},
      {417, "KTRACE_EVENT_PROFILE_START"},
      {423, "KTRACE_EVENT_IMAGEFLOW_HW_STARTED"},
      {424, "KTRACE_EVENT_MSC_SERVICES_CREATED"},
      {443, "KTRACE_EVENT_IMAGEFLOW_SETUPAWBEND"},
  };
  for (const Row& row : named) EXPECT_STREQ(GetString_eKTraceEventLog(row.id), row.name);
  EXPECT_EQ(GetString_eKTraceEventLog(255), nullptr);
  EXPECT_EQ(GetString_eKTraceEventLog(444), nullptr);
  size_t count = 0;
  // Ids 256 to 443 inclusive are 443 - 256 + 1 = 188, so a gap between the two ends would lower
  // the count.
  for (uint64_t id = 0; id < 1000; ++id) count += GetString_eKTraceEventLog(id) != nullptr;
  EXPECT_EQ(count, 188u);
}

}  // namespace
