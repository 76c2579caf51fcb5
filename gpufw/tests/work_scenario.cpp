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

TEST_P(Work, OneContextKeepsTheFixedWeights) {
  Start();
  const rig::Storage& registers = gpu.gpu().main();
  constexpr uint64_t kComputeQueue0 = 0x10198;
  GpuWork::Channel& channel = work.AddChannel(2, 1, 4);
  Queue(channel, 1, 1, 10);
  AwaitStamp(4, 1);
  EXPECT_EQ(registers.Peek64(kComputeQueue0) & 3, 3u) << "nothing bound any more";
  // Now a bind lowers the level to that of its work.
  Queue(channel, 2, 2, 100);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the second job");
  EXPECT_EQ(registers.Peek64(kComputeQueue0) & 3, 1u) << "the bound work's level";
  AwaitStamp(4, 3);
  // Bits 2-7 of the vertex, pixel and three compute unit registers.
  const uint64_t units[] = {0x10930, 0x10938, kComputeQueue0, 0x101A0, 0x101A8};
  std::vector<uint64_t> weights;
  for (const uint64_t unit : units) weights.push_back(registers.Peek64(unit) >> 2 & 0x3F);
  EXPECT_EQ(weights, (std::vector<uint64_t>{6, 17, 5, 5, 5}));
  EXPECT_EQ(registers.Peek64(0x10190) & 1, 1u) << "applied";
}

TEST_P(Work, CounterDeltaReachesTheAccumulatorAcrossAWrap) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 0, 6);
  const uint64_t accumulator = work.Buffer(8);
  const uint16_t before = 0xFFF0;
  model().SetCounter(DataMasters::kCompute, 0, before);
  work.Push(channel,
            work.Compute(channel, {.value = 1, .work_us = 0x20, .accumulator = accumulator}));
  work.Kick(channel);
  AwaitStamp(6, 1);
  const uint16_t after = model().counter(DataMasters::kCompute, 0);
  ASSERT_LT(after, before) << "the counter wrapped";
  // A wrap adds 0xFFFF, not 0x10000.
  EXPECT_EQ(board.bus().Read64(accumulator), uint64_t{after} + 0xFFFF - before);
}

}  // namespace
}  // namespace gpufw_test
