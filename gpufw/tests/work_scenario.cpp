// GPU work from the host's side: compute jobs submitted on "gfx_ints", run by the data-master
// model, and answered with their stamps, a type-1 event and the notification word.
#include <algorithm>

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

TEST_P(Work, AllRowsWaitingOnOneProducerKickedLastAllFinish) {
  Start();
  constexpr uint32_t kRows = 128;
  // The producer's row has run once, so the other 127 rows link to its next entry and wait in
  // the graph; its own next job comes last, when every channel before it has been kicked.
  GpuWork::Channel& producer = work.AddChannel(2, 1, 0);
  Queue(producer, 1, 1, 10);
  AwaitStamp(0, 1);
  std::vector<GpuWork::Channel*> consumers;
  for (uint32_t row = 1; row < kRows; ++row) {
    GpuWork::Channel& consumer = work.AddChannel(2, row % 4, row, 8);
    work.Push(consumer, work.Barrier(consumer, 1, 0, 2, row % 5 == 0));
    work.Push(consumer, work.Compute(consumer, {.value = 1, .work_us = 3, .tag = row}));
    work.Kick(consumer);
    consumers.push_back(&consumer);
  }
  board.RunFor(300us);
  EXPECT_EQ(model().runs().size(), 1u) << "every consumer waits";
  work.Push(producer, work.Compute(producer, {.value = 2, .work_us = 50, .tag = 1000}));
  work.Kick(producer);
  board.RunUntil(
      [&] {
        for (const GpuWork::Channel* consumer : consumers) {
          if (work.Stamp(consumer->stamp_index) != 1 || work.Consumed(*consumer) != 2) return false;
        }
        return true;
      },
      1s, "every consumer's stamp and ring");

  const auto& runs = model().runs();
  ASSERT_EQ(runs.size(), kRows + 1);
  const auto produced = std::ranges::find(runs, 1000u, [](const DataMasters::Run& run) {
    return static_cast<uint32_t>(run.work >> 32);
  });
  ASSERT_NE(produced, runs.end());
  std::vector<bool> ran(kRows, false);
  for (const DataMasters::Run& run : runs) {
    const uint32_t tag = static_cast<uint32_t>(run.work >> 32);
    if (tag == 0 || tag >= kRows) continue;
    EXPECT_FALSE(ran[tag]) << "row " << tag << " ran twice";
    ran[tag] = true;
    EXPECT_GE(run.start, produced->end) << "row " << tag << " before its producer";
  }
  EXPECT_EQ(std::ranges::count(ran, true), kRows - 1);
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

TEST_P(Work, EndlessListEndsThroughTheFaultPath) {
  Start();
  GpuWork::Channel& good = work.AddChannel(2, 0, 11);
  GpuWork::Channel& bad = work.AddChannel(2, 0, 10);
  Queue(good, 1, 2, 20);
  AwaitStamp(11, 2);
  rig::ControlList endless;
  endless.Word(31);  // A relative jump by 0 bytes, for ever.
  work.Push(bad, work.Compute(bad, {.value = 1, .list = &endless}));
  work.Kick(bad);
  driver().AwaitLog("Control list fault: no yield");
  board.RunUntil([&] { return driver().fault().state == wire::GfxFaultRecord::kHalted; }, 1s,
                 "the halt");
  EXPECT_EQ(work.Stamp(10), 0u) << "the bad list completes nothing";
  EXPECT_EQ(model().runs().size(), 2u);
}

/// A fatal fault powers the GPU down; the next work powers it up again, whether or not the host
/// asked for the threads' reset.
TEST_P(Work, WorkAfterAFatalListFaultRunsWithoutAThreadReset) {
  Start();
  ASSERT_EQ(driver().control().thread_reset, 0u);
  rig::ControlList cut;
  cut.Word(0);  // Opcode 0 is skipped, and then the list's length is used up.
  cut.Word(0);
  GpuWork::Channel& bad = work.AddChannel(2, 0, 15);
  work.Push(bad, work.Compute(bad, {.value = 1, .list = &cut}));
  work.Kick(bad);
  driver().AwaitLog("Control list fault: outside the list");
  board.RunUntil([&] { return gpu.health().FaultReported(); }, 1s, "the fault's report");
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  GpuWork::Channel& good = work.AddChannel(2, 0, 16);
  Queue(good, 1, 1, 10);
  AwaitStamp(16, 1);
  EXPECT_EQ(work.Stamp(15), 0u) << "the list that could not go on does not run again";
  EXPECT_EQ(model().runs().size(), 1u);
}

/// A list that polls a register which never matches leaves the processor to the lower threads:
/// the progress check finds the channel stalled and recovers it, and other work still runs.
TEST_P(Work, PollThatNeverMatchesIsRecoveredAndOtherWorkRuns) {
  EveryMillisecond();
  Start();
  constexpr uint32_t kScratch = 0x1F100;
  gpu.gpu().main().Poke32(kScratch, 0);
  GpuWork::Channel& bad = work.AddChannel(2, 0, 17);
  // Once its job runs, the list polls for bit 0 of a register that nothing sets.
  const std::vector<uint32_t> poll = {10 | kScratch << 12, 1, 1};
  work.Push(bad, work.Compute(bad, {.value = 1, .work_us = 20, .after_start = poll}));
  model().Hang(DataMasters::kCompute);
  work.Kick(bad);
  board.RunUntil([&] { return gpu.health().FaultReported(); }, 1s, "the fault's report");
  EXPECT_EQ(driver().fault().state, wire::GfxFaultRecord::kHalted);
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  GpuWork::Channel& good = work.AddChannel(2, 0, 18);
  Queue(good, 1, 2, 10);
  AwaitStamp(18, 2);
  EXPECT_EQ(work.Stamp(17), 0u) << "the stalled list completes nothing";
}

/// The host rewrote the compute queue record's number, so a bad list is armed on the pixel table
/// and its fault retires a pixel slot. The power-up after the recovery arms the compute slots on
/// their own table again: the list faults there once more, is retired, and work runs.
TEST_P(Work, QueueNumberRewrittenByTheHostIsRestoredAtThePowerUp) {
  Start();
  const uint64_t number = work.state_record(2) + wire::kDataMasterLayouts[2].queue;
  ASSERT_EQ(board.bus().Read32(number), 2u);
  board.bus().Write32(number, 0);
  rig::ControlList cut;
  cut.Word(0);  // Opcode 0 is skipped, and then the list's length is used up.
  GpuWork::Channel& bad = work.AddChannel(2, 0, 21);
  work.Push(bad, work.Compute(bad, {.value = 1, .list = &cut}));
  work.Kick(bad);
  driver().AwaitLog("Control list fault: outside the list [queue:0");
  GpuWork::Channel& good = work.AddChannel(2, 0, 22);
  Queue(good, 1, 1, 10);
  uint32_t faults = 0;
  board.RunUntil(
      [&] {
        if (gpu.health().FaultReported()) {
          ++faults;
          gpu.health().AcknowledgeFault(
              {work.state_record(0), work.state_record(1), work.state_record(2)});
        }
        return work.Stamp(22) == 1;
      },
      1s, "the good job's stamp");
  EXPECT_EQ(faults, 2u) << "once on the pixel table, once on its own";
  EXPECT_EQ(board.bus().Read32(number), 2u);
  EXPECT_EQ(work.Stamp(21), 0u);
}

TEST_P(Work, ByteRegisterAccessesTouchOneByteAndUnalignedOnesEndTheList) {
  Start();
  constexpr uint32_t kScratch = 0x1F100;
  gpu.gpu().main().Poke32(kScratch, 0x11223344);
  constexpr uint32_t kImmediate = 2 << 8;
  rig::ControlList list;
  list.Word(3 | kImmediate | kScratch << 12);  // REG_WRITE8 of an immediate.
  list.Word(0xA5B6);
  list.Word(7 | (kScratch + 1) << 12);               // REG_READ8 into r0.
  list.Word(4 | (kScratch + 8) << 12);               // REG_WRITE32 of r0.
  list.Word(4 | kImmediate | (kScratch + 2) << 12);  // REG_WRITE32 off its alignment.
  list.Word(0x55);
  GpuWork::Channel& channel = work.AddChannel(2, 0, 12);
  work.Push(channel, work.Compute(channel, {.value = 1, .list = &list}));
  work.Kick(channel);
  driver().AwaitLog("Control list fault: bad command");
  // Only the low byte is written, and the unaligned write to bytes 2 to 5 never lands.
  EXPECT_EQ(gpu.gpu().main().Peek32(kScratch), 0x112233B6u);
  EXPECT_EQ(gpu.gpu().main().Peek32(kScratch + 8), 0x33u) << "a byte read is zero-extended";
  const auto& log = gpu.gpu().main_writes();
  const auto write = std::ranges::find(log, uint64_t{kScratch}, &rig::GpuBlock::Write::offset);
  ASSERT_NE(write, log.end());
  EXPECT_EQ(write->value, 0xB6u) << "a byte store, not a read-modify-write of the word";
  EXPECT_EQ(work.Stamp(12), 0u);
}

TEST_P(Work, ChannelWithAnUnknownPriorityLevelIsSkippedAndOthersRun) {
  Start();
  GpuWork::Channel& bad = work.AddChannel(2, 4, 13);
  GpuWork::Channel& good = work.AddChannel(2, 3, 14);
  Queue(bad, 1, 1, 10);
  driver().AwaitLog("priority level 4: skipped");
  Queue(good, 1, 1, 10);
  AwaitStamp(14, 1);
  EXPECT_EQ(work.Stamp(13), 0u);
  EXPECT_EQ(model().runs().size(), 1u);
}

TEST_P(Work, PolledBarrierTakenBackByTheHostStops) {
  Start();
  GpuWork::Channel& consumer = work.AddChannel(2, 0, 31);
  // The producer's stamp 30 never reaches 1, so the consumer keeps polling its barrier.
  work.Push(consumer, work.Barrier(consumer, 1, 30, 1, /*poll_only=*/true));
  work.Push(consumer, work.Compute(consumer, {.value = 1, .work_us = 10}));
  work.Kick(consumer);
  board.RunFor(200us);
  ASSERT_EQ(model().runs().size(), 0u) << "the barrier holds the work back";
  // The barrier's slot now names a work command: the ring no longer matches the graph.
  board.bus().Write64(consumer.ring, work.Compute(consumer, {.value = 2, .work_us = 10}));
  const std::string message = CrashMessage();
  EXPECT_TRUE(message.starts_with("command type is 3 channel ")) << message;
  EXPECT_TRUE(message.ends_with(" commandIndex 1 totalBarriers 1 index 0")) << message;
}

TEST_P(Work, StampValueThatSkipsOneStops) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 0, 6);
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 10}));
  work.Push(channel, work.Compute(channel, {.value = 3, .work_us = 10}));
  work.Kick(channel);
  const std::string message = CrashMessage();
  EXPECT_TRUE(
      message.starts_with("DAG: Non Sequential Stamp Updates seen entryIdx 0x3 roots.dag "
                          "0x2 stampIdx 0x6 stampValue 0x3 channel "))
      << message;
  EXPECT_TRUE(message.ends_with(" channelRingCommandIndex 0x1")) << message;
}

TEST_P(Work, BarriersBeyondTheLinkTableWaitForFreedLinksAndTheWorkRunsOnce) {
  Start();
  constexpr uint32_t kLinks = 6144, kBarriers = kLinks + 2;
  // Every barrier links the one work command to the producer's running job, so one kick brings
  // more links than the table holds; the consumer is never kicked again.
  GpuWork::Channel& producer = work.AddChannel(2, 0, 1);
  Queue(producer, 1, 1, 20000);
  GpuWork::Channel& consumer = work.AddChannel(2, 0, 2, kBarriers + 2);
  const uint64_t barrier = work.Barrier(consumer, 1, 1, 1, /*poll_only=*/false);
  for (uint32_t i = 0; i < kBarriers; ++i) work.Push(consumer, barrier);
  work.Push(consumer, work.Compute(consumer, {.value = 1, .work_us = 10, .tag = 2}));
  work.Kick(consumer);
  board.RunFor(2ms);
  const uint32_t read = board.bus().Read32(consumer.record + offsetof(wire::WorkChannel, read));
  EXPECT_EQ(read, kLinks) << "parsing stops at the first barrier without a link";
  ASSERT_EQ(work.Stamp(1), 0u) << "the producer still runs";

  AwaitStamp(2, 1);
  const auto& runs = model().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].work >> 32, 2u);
  EXPECT_GE(runs[1].start, runs[0].end) << "the work waited for its producer";
  board.RunUntil([&] { return work.Consumed(consumer) == kBarriers + 1; }, 100ms,
                 "the consumer's ring back");
}

TEST_P(Work, WorkThatFindsNoFreeSlotIsLeftSubmittedAndOfferedAgain) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 0, 3);
  Queue(channel, 1, 20, 100);
  board.RunFor(50us);
  const auto state = [&](uint32_t value) {
    return board.bus().Read32(channel.entries + value * sizeof(wire::DagEntry) +
                              offsetof(wire::DagEntry, state));
  };
  // The sixteen slots take values 1 to 16; the 17th is handed over and refused, which ends the
  // scan, so the 18th was never handed over.
  for (uint32_t value = 1; value <= 17; ++value) EXPECT_EQ(state(value), 2u) << value;
  for (uint32_t value = 18; value <= 20; ++value) EXPECT_EQ(state(value), 0u) << value;
  AwaitStamp(3, 20);
  EXPECT_EQ(model().runs().size(), 20u);
}

/// Which sub-queue the unit's select register named when its stop register was written 1, from
/// the main window's writes after `from`; ~0 for none.
uint64_t StoppedSubqueue(const rig::GpuBlock& gpu, size_t from, uint64_t select, uint64_t stop) {
  uint64_t selected = ~0ull, stopped = ~0ull;
  const auto& log = gpu.main_writes();
  for (size_t i = from; i < log.size(); ++i) {
    if (log[i].offset == select) selected = log[i].value;
    if (log[i].offset == stop && log[i].value == 1) stopped = selected;
  }
  return stopped;
}

/// The runs, completed or stopped, whose work register held `work_us`.
std::vector<DataMasters::Run> RunsOf(const std::vector<DataMasters::Run>& runs, uint32_t work_us) {
  std::vector<DataMasters::Run> found;
  for (const DataMasters::Run& run : runs) {
    if ((run.work & 0xFFFFFFFF) == work_us) found.push_back(run);
  }
  return found;
}

TEST_P(Work, MoreUrgentChannelStopsTheRunningComputeJobWhichResumesLater) {
  Start();
  GpuWork::Channel& slow = work.AddChannel(2, 3, 12);
  GpuWork::Channel& urgent = work.AddChannel(2, 0, 13);
  // The urgent channel's work is checked against the running work on each of its submissions.
  board.bus().At<wire::WorkChannel>(urgent.record).arbitration_mask = ~0u;
  Queue(slow, 1, 1, 400);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the slow job");
  const size_t writes = gpu.gpu().main_writes().size();
  Queue(urgent, 1, 2, 10);
  AwaitStamp(13, 2);
  AwaitStamp(12, 1);
  ASSERT_EQ(model().stops().size(), 1u);
  const DataMasters::Run& stop = model().stops()[0];
  EXPECT_EQ(stop.unit, DataMasters::kCompute);
  EXPECT_EQ(StoppedSubqueue(gpu.gpu(), writes, 0x100F0, 0x10088), stop.subqueue)
      << "the slow job's sub-queue was stopped";
  EXPECT_LT(stop.end - stop.start, 400us);
  // Stopped compute work is saved, not given up: it resumes after the urgent work and its stamp
  // comes only when all of it has run.
  const std::vector<DataMasters::Run> ends = RunsOf(model().runs(), 400);
  ASSERT_EQ(ends.size(), 1u) << "the slow job completes once";
  EXPECT_EQ((stop.end - stop.start) + (ends[0].end - ends[0].start), 400us)
      << "its slices add up to its length";
  for (const DataMasters::Run& run : RunsOf(model().runs(), 10))
    EXPECT_LT(run.end, ends[0].end) << "the urgent work ends first";
  EXPECT_EQ(model().runs().size(), 3u);
  const auto& area = *reinterpret_cast<const wire::GfxFirmwareQueueArea*>(
      reinterpret_cast<const std::byte*>(&driver().root()) +
      wire::GfxFirmwareQueueArea::kRootOffset);
  EXPECT_EQ(area.used_chunks, wire::GfxFirmwareQueueArea::kUsedChunks) << "every chunk came back";
  EXPECT_EQ(area.queue.active, 0u) << "and every slot of the firmware's queue";
}

TEST_P(Work, UrgentVertexWorkPreemptsALongJobWhichResumesWhereItStopped) {
  Start();
  GpuWork::Channel& slow = work.AddChannel(0, 3, 16);
  GpuWork::Channel& urgent = work.AddChannel(0, 0, 17);
  board.bus().At<wire::WorkChannel>(urgent.record).arbitration_mask = ~0u;
  work.Push(slow, work.Vertex(slow, {.value = 1, .work_us = 500}));
  work.Kick(slow);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the long job");
  board.RunFor(100us);
  const size_t writes = gpu.gpu().main_writes().size();
  for (uint32_t value = 1; value <= 2; ++value)
    work.Push(urgent, work.Vertex(urgent, {.value = value, .work_us = 20}));
  work.Kick(urgent);
  AwaitStamp(16, 1);
  AwaitStamp(17, 2);

  ASSERT_EQ(model().stops().size(), 1u);
  const DataMasters::Run& stop = model().stops()[0];
  EXPECT_EQ(StoppedSubqueue(gpu.gpu(), writes, 0x100E8, 0x14C50), stop.subqueue);
  const std::vector<DataMasters::Run> ends = RunsOf(model().runs(), 500);
  ASSERT_EQ(ends.size(), 1u) << "the long job completes once";
  EXPECT_EQ((stop.end - stop.start) + (ends[0].end - ends[0].start), 500us)
      << "its slices add up to its length";
  for (const DataMasters::Run& run : RunsOf(model().runs(), 20))
    EXPECT_LT(run.end, ends[0].end) << "the urgent work ends first";
  EXPECT_EQ(model().runs().size(), 3u);
}

TEST_P(Work, VertexWorkOutOfPagesResumesOnceThenAsksTheHost) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(0, 1, 18);
  // Four pages for a job that takes eight: it stalls half-way. The buffer is new to its class and
  // its completion value is not 0, so the first stall resumes at once; the second finds nothing
  // more and asks the host, reporting the buffer's count of earlier reports.
  const uint64_t buffer = work.ParamBuffer(3, 4, 5);
  board.bus().At<wire::GfxParamBuffer>(buffer).selector = 4;
  const uint64_t command = work.Vertex(
      channel, {.value = 1, .work_us = 100, .buffer = buffer, .pages = 8, .ask_host = true});
  work.Push(channel, command);
  const size_t writes = gpu.gpu().main_writes().size();
  work.Kick(channel);
  std::vector<wire::GfxEvent> events;
  board.RunUntil(
      [&] {
        for (const wire::GfxEvent& event : work.ReadEvents()) events.push_back(event);
        return !events.empty();
      },
      1s, "the request for memory");

  const auto& stalls = model().stalls();
  ASSERT_EQ(stalls.size(), 2u);
  EXPECT_EQ(stalls[0].end - stalls[0].start, 50us) << "four of eight pages";
  EXPECT_LT(stalls[1].end - stalls[1].start, 1us) << "nothing more came";
  EXPECT_EQ(model().buffers().taken(), 4u);
  EXPECT_TRUE(model().runs().empty());
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].type, wire::GfxEvent::kMemoryNeeded);
  const auto asked = std::bit_cast<wire::GfxMemoryNeededEvent>(events[0]);
  EXPECT_EQ(asked.buffer, 3u);
  EXPECT_EQ(asked.reports, 4u);
  EXPECT_EQ(asked.subqueue, stalls[0].subqueue);
  EXPECT_EQ(board.bus().At<wire::GfxParamBuffer>(buffer).selector, 5u);
  EXPECT_EQ(board.bus().Read32(work.HighWater(command) + 12), 1u) << "one resume after memory";
  // Each stall was acknowledged; the one resume wrote 1 to the mode register, then went on.
  std::vector<uint64_t> sequence;
  const auto& log = gpu.gpu().main_writes();
  for (size_t i = writes; i < log.size(); ++i) {
    const uint64_t at = log[i].offset;
    if (at == 0x14CE0 || at == 0x10090 || at == 0x14CE8 || at == 0x14CD8) sequence.push_back(at);
  }
  EXPECT_EQ(sequence, (std::vector<uint64_t>{0x14CE0, 0x10090, 0x14CE8, 0x14CE0}));
  EXPECT_EQ(gpu.gpu().main().Peek32(0x10090), 1u);
  // The class waits for the host's answer: more kicks ask nothing more.
  work.Kick(channel);
  board.RunFor(200us);
  EXPECT_TRUE(work.ReadEvents().empty());
}

TEST_P(Work, VertexWorkOutOfPagesGrowsWithTheHostsMemoryAndFinishes) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(0, 1, 19);
  // A render of twelve pages on a buffer of four: the first stall resumes at once, the second
  // asks the host, which produces two blocks of four pages and answers with a grow.
  const uint64_t buffer = work.ParamBuffer(2, 4, 5, 12);
  const std::vector<uint32_t> first_pages = work.PageList(buffer, 4);
  const uint64_t command = work.Vertex(
      channel, {.value = 1, .work_us = 120, .buffer = buffer, .pages = 12, .ask_host = true});
  work.Push(channel, command);
  work.Kick(channel);
  std::vector<wire::GfxEvent> events;
  board.RunUntil(
      [&] {
        for (const wire::GfxEvent& event : work.ReadEvents()) events.push_back(event);
        return !events.empty();
      },
      1s, "the request for memory");
  ASSERT_EQ(events[0].type, wire::GfxEvent::kMemoryNeeded);
  const auto asked = std::bit_cast<wire::GfxMemoryNeededEvent>(events[0]);
  EXPECT_EQ(model().buffers().taken(), 4u);

  work.Feed(buffer, 2);
  const size_t writes = gpu.gpu().main_writes().size();
  driver().DeviceControl(wire::BufferGrowArguments{.type = 11,
                                                   .request = 1,
                                                   .value = GpuWork::kBufferContext,
                                                   .queue = static_cast<uint8_t>(asked.subqueue)});
  AwaitStamp(19, 1);

  // The GPU held all four pages, so the list was full: the host's pages go in at the return
  // position, one block after the other, and the four held ones come back behind them.
  std::vector<uint32_t> expected;
  const uint32_t fed = first_pages.back() + 1;
  for (uint32_t p = 0; p < 2 * GpuWork::kPagesPerBlock; ++p) expected.push_back(fed + p);
  EXPECT_EQ(work.PageList(buffer, 8), expected);
  const auto& record = board.bus().At<wire::GfxParamBuffer>(buffer);
  EXPECT_EQ(record.pages, 12u);
  EXPECT_EQ(record.tail, 8u);
  EXPECT_EQ(record.full, 0u);
  EXPECT_EQ(record.consumer, 2u);
  EXPECT_EQ(model().buffers().taken(), 12u);
  ASSERT_EQ(model().runs().size(), 1u);
  EXPECT_EQ(board.bus().Read32(work.HighWater(command) + 12), 2u) << "two resumes after memory";
  // The grow reloaded the buffer on the GPU, then the sub-queue resumed as after memory.
  std::vector<uint64_t> sequence;
  const auto& log = gpu.gpu().main_writes();
  for (size_t i = writes; i < log.size(); ++i) {
    const uint64_t at = log[i].offset;
    if (at == 0x16878 || at == 0x10090 || at == 0x14CE8 || at == 0x14CD8) sequence.push_back(at);
  }
  EXPECT_EQ(sequence, (std::vector<uint64_t>{0x16878, 0x10090, 0x14CE8}));
  EXPECT_EQ(gpu.gpu().main().Peek32(0x10090), 1u);
}

TEST_P(Work, JobsShareOneRangeTrackerAndCountTheirCompletionEvent) {
  Start();
  GpuWork::Channel& first = work.AddChannel(2, 1, 30);
  GpuWork::Channel& second = work.AddChannel(2, 1, 31);
  // Event 70 (bit 6 of the mask's second word) is signalled at the third finish that names it.
  constexpr uint32_t kEvent = 70;
  driver().root().completion_events[kEvent].target = 3;
  const rig::ControlList::Range range{.address = 0x12340000, .size = 0x8000, .kind = 2, .shift = 1};
  const GpuWork::Job job{.work_us = 100, .ranges = {range}, .owner = 5, .events = {0, 1u << 6}};
  auto with = [&](uint32_t value) {
    GpuWork::Job numbered = job;
    numbered.value = value;
    return numbered;
  };
  work.Push(first, work.Compute(first, with(1)));
  work.Push(first, work.Compute(first, with(2)));
  work.Push(second, work.Compute(second, with(1)));
  work.Kick(first);
  work.Kick(second);
  board.RunUntil([&] { return model().running() == 2; }, 1s, "both channels' first jobs");

  const wire::GfxRootRecord& root = driver().root();
  EXPECT_EQ(root.trackers_in_use.get(), 1u) << "one tracker for the same kind, range and owner";
  EXPECT_EQ(root.trackers[0].references.get(), 2u);
  EXPECT_EQ(root.trackers_of_kind[2].get(), 1u);
  const rig::Storage& regs = gpu.gpu().main();
  EXPECT_EQ(regs.Peek64(0x17040), 0x810A00246800u) << "owner 5, kind 2, from 0x12340000";
  EXPECT_EQ(regs.Peek64(0x17048), 0x200246880u) << "to 0x12344000: the size shifted by 1";

  const rig::Storage& units = gpu.gpu().units();
  const uint64_t signal = 0x13FFC + 4 * kEvent;
  board.RunUntil([&] { return work.Stamp(31) == 1 && work.Stamp(30) >= 1; }, 1s, "two finishes");
  EXPECT_EQ(units.Peek32(signal), 0u) << "two of three finishes";
  EXPECT_EQ(root.completion_events[kEvent].count.get(), 2u);
  AwaitStamp(30, 2);
  for (uint32_t unit = 0; unit < 4; ++unit)
    EXPECT_EQ(units.Peek32(signal + 0x40000 * unit), 1u) << "unit " << unit;
  EXPECT_EQ(root.completion_events[kEvent].count.get(), 0u);
  EXPECT_EQ(root.completion_events[kEvent].target.get(), 0u);
  EXPECT_EQ(root.trackers_in_use.get(), 0u) << "freed when the last job finished";
  EXPECT_EQ(regs.Peek64(0x17048), 0u);
}

TEST_P(Work, VertexAndComputeJobsRunOnTheirDataMasters) {
  Start();
  GpuWork::Channel& vertex = work.AddChannel(0, 1, 14);
  GpuWork::Channel& compute = work.AddChannel(2, 1, 15);
  for (uint32_t value = 1; value <= 3; ++value)
    work.Push(vertex, work.Vertex(vertex, {.value = value, .work_us = 30}));
  work.Kick(vertex);
  Queue(compute, 1, 3, 30);
  AwaitStamp(14, 3);
  AwaitStamp(15, 3);
  uint32_t on[3] = {};
  for (const DataMasters::Run& run : model().runs()) ++on[run.unit];
  EXPECT_EQ(on[DataMasters::kVertex], 3u);
  EXPECT_EQ(on[DataMasters::kCompute], 3u);
  std::vector<uint32_t> bits = StampBits();
  std::ranges::sort(bits);
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  EXPECT_EQ(bits, (std::vector<uint32_t>{14, 15}));
  EXPECT_EQ(driver().RingRead(0), 1u);
}

}  // namespace
}  // namespace gpufw_test
