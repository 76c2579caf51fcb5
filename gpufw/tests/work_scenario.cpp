// GPU work from the host's side: compute jobs submitted on "gfx_ints", run by the data-master
// model, and answered with their stamps, a type-1 event and the notification word.
#include "gpufw/tests/work_fixture.h"

namespace gpufw_test {
namespace {

INSTANTIATE_TEST_SUITE_P(Images, Work, kImages);

TEST_P(Work, ComputeJobGetsItsStampEventAndNotification) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 0, 5);
  const uint64_t before = driver().notifications();
  Queue(channel, 1, 1, 40);
  AwaitStamp(5, 1);
  driver().AwaitNotifications(before);

  ASSERT_EQ(model().runs().size(), 1u);
  const DataMasters::Run& run = model().runs()[0];
  EXPECT_EQ(run.unit, DataMasters::kCompute);
  EXPECT_EQ(run.subqueue, 0u);
  EXPECT_EQ(run.end - run.start, 40us);
  EXPECT_EQ(StampBits(), std::vector<uint32_t>{5});
  EXPECT_EQ(driver().RingRead(2), 1u) << "the work ring's read index";
  EXPECT_EQ(work.Consumed(channel), 1u) << "the channel's consumed index";
}

TEST_P(Work, StampsOfOneChannelAreWrittenInOrderPastSixteenSlots) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 1, 9);
  // 40 jobs: each of the 16 slots must come back after its job, or submission stops.
  std::vector<uint32_t> seen;
  Queue(channel, 1, 40, 5);
  board.RunUntil(
      [&] {
        const uint32_t now = work.Stamp(9);
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        return now == 40;
      },
      2s, "the 40th stamp");
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(model().runs().size(), 40u);
  EXPECT_EQ(work.Consumed(channel), 40u);
}

TEST_P(Work, ThirtyThreeChannelsAllFinish) {
  Start();
  std::vector<GpuWork::Channel*> channels;
  for (uint32_t i = 0; i < 33; ++i) channels.push_back(&work.AddChannel(2, 2, 20 + i));
  // Each channel keeps its index while its first job runs, so the 33rd must wait for one.
  for (GpuWork::Channel* channel : channels) Queue(*channel, 1, 2, 200);
  board.RunUntil(
      [&] {
        for (const GpuWork::Channel* channel : channels) {
          if (work.Stamp(channel->stamp_index) != 2) return false;
        }
        return true;
      },
      2s, "every channel's last stamp");
  EXPECT_EQ(model().runs().size(), 66u);
}

}  // namespace
}  // namespace gpufw_test
