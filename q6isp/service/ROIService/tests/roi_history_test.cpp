// The detection histories: refusal of old nodes, the readable window, and the time-stamp lookup.
#include <gtest/gtest.h>

#include "q6isp/service/ROIService/CROIService.h"

namespace {

_sROIInfoNode Node(uint64_t timestamp, uint32_t channel = 0) {
  _sROIInfoNode node{};
  node.timestamp = timestamp;
  node.historyChannel = channel;
  node.channel = channel;
  return node;
}

class RoiHistory : public ::testing::Test {
 protected:
  CObject root{"ROOT", nullptr};
  CROIService service{"ROI", &root, 35, 5};
};

TEST_F(RoiHistory, RefusesANodeNotNewerAndKeepsTwentyNineReadable) {
  EXPECT_EQ(service.AddROI(ROI_INDEX_FD, Node(100)), 0);
  EXPECT_EQ(service.AddROI(ROI_INDEX_FD, Node(100)), -1);
  for (uint64_t t = 2; t <= 35; ++t) ASSERT_EQ(service.AddROI(ROI_INDEX_FD, Node(100 * t)), 0);
  _sROIInfoNode node{};
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 34, node, 0, true), 0);
  EXPECT_EQ(node.timestamp, 3500u);
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 35 - 29, node, 0, false), 0);
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 35 - 30, node, 0, false), -1);
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 35, node, 0, false), -1);
  // Another channel's history is apart; a channel mismatch fails when asked.
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 34, node, 1, false), -1);
  service.ResetROIByChannel(0);
  EXPECT_EQ(service.GetByIndex(ROI_INDEX_FD, 34, node, 0, false), -1);
}

TEST_F(RoiHistory, FindsTheRecordsAroundATimeStamp) {
  for (uint64_t t = 1; t <= 10; ++t) ASSERT_EQ(service.AddROI(ROI_INDEX_DCN, Node(10 * t, 2)), 0);
  struct Case {
    uint64_t timestamp;
    bool flagIn;
    int result;
    uint64_t lower, upper;
    bool flagOut;
  };
  const Case cases[] = {
      {0, false, 0, 9, 9, false},     // the newest, no compare
      {10, false, 0, 0, 0, false},    // the oldest exactly
      {100, false, 0, 9, 9, false},   // the newest exactly
      {45, false, 0, 3, 4, false},    // between 40 and 50
      {50, false, 0, 4, 4, false},    // found by bisection
      {5, true, -1, 0, 0, false},     // older than every record
      {101, false, -1, 0, 0, false},  // newer, latest not allowed
      {101, true, 0, 9, 0, true},     // newer, latest allowed
  };
  for (const Case& c : cases) {
    uint64_t lower = 0, upper = 0;
    bool flag = c.flagIn;
    const int result = service.GetIndexByTs(ROI_INDEX_DCN, c.timestamp, lower, upper, flag, 2);
    EXPECT_EQ(result, c.result) << c.timestamp;
    if (result != 0) continue;
    EXPECT_EQ(lower, c.lower) << c.timestamp;
    EXPECT_EQ(upper, c.upper) << c.timestamp;
    EXPECT_EQ(flag, c.flagOut) << c.timestamp;
  }
}

TEST_F(RoiHistory, OneRecordStillAnswersLatest) {
  ASSERT_EQ(service.AddROI(ROI_INDEX_FD, Node(50, 3)), 0);
  uint64_t lower = 7, upper = 7;
  bool flag = true;
  EXPECT_EQ(service.GetIndexByTs(ROI_INDEX_FD, 60, lower, upper, flag, 3), 0);
  EXPECT_EQ(lower, 0u);
  EXPECT_EQ(upper, 0u);
  EXPECT_TRUE(flag);
  flag = false;
  EXPECT_EQ(service.GetIndexByTs(ROI_INDEX_FD, 60, lower, upper, flag, 3), -1);
  EXPECT_EQ(service.GetIndexByTs(ROI_INDEX_FD, 60, lower, upper, flag, 4), -1);  // empty
}

TEST_F(RoiHistory, NodesOutsideTheTablesAreRefused) {
  EXPECT_EQ(service.AddROI(ROI_INDEX_FD, Node(1, 6)), -1);
  sROISaliencyNode node{};
  node.timestamp = 9;
  service.SaliencySetNode(6, node);
  service.SaliencyGetNode(6, node);
  EXPECT_EQ(node.timestamp, 0u);
}

}  // namespace
