// The fault path seen from the host: which data master and sub-queue a page fault is charged to,
// by its requestor's class and its work's tag; two stalled compute classes that the periodic
// check reports together; stalled vertex work taken through the whole recovery; and a fault report
// that waits for room in the event ring.
#include <cstring>

#include "gpufw/tests/work_fixture.h"
#include "rig/hosts/gpu/gpu_driver.h"
#include "rig/hosts/gpu/gpu_health.h"

namespace gpufw_test {
namespace {

class Fault : public Work {
 protected:
  /// The periodic check every millisecond, with the progress check on.
  void EveryMillisecond() {
    wire::GfxConfigRecord& config = driver().config();
    config.check_enabled = 1;
    config.check_period = 1;
    config.progress_checking = 1;
    config.progress_interval = 24'000;
  }
  /// The fault events among the host's new events.
  std::vector<wire::GfxFaultEvent> FaultEvents() {
    std::vector<wire::GfxFaultEvent> faults;
    for (const wire::GfxEvent& event : work.ReadEvents()) {
      if (event.type == wire::GfxEvent::kFault)
        faults.push_back(std::bit_cast<wire::GfxFaultEvent>(event));
    }
    return faults;
  }
  rig::GpuHealth& health() { return gpu.health(); }
  /// A long compute job on its own channel; answers the sub-queue it started on.
  uint32_t LongJob(uint32_t stamp_index) {
    GpuWork::Channel& channel = work.AddChannel(2, 0, stamp_index);
    const uint32_t running = model().running();
    work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 50'000}));
    work.Kick(channel);
    board.RunUntil([&] { return model().running() > running; }, 1s, "the job's start");
    return gpu.gpu().main().Peek32(0x100F0) & 3;
  }
};

struct Requestor {
  uint32_t requestor;
  bool tag_matches;
  bool found;
  const char* why;
};
constexpr Requestor kRequestors[] = {
    {6, true, true, "a compute requestor"},
    {243, true, true, "a compute requestor above 240"},
    {1, true, true, "any data master: vertex and pixel have none busy"},
    {3, true, false, "a vertex requestor while only compute is busy"},
    {12, true, false, "a pixel requestor"},
    {6, false, false, "the tag of other work"},
    {250, true, false, "no class: logged with the tag"},
    {0xFF, true, false, "no requestor at all"},
};

INSTANTIATE_TEST_SUITE_P(Images, Fault, kImages);

/// Each row on a job of its own; the host recovers between rows.
TEST_P(Fault, PageFaultIsChargedByRequestorClassAndTag) {
  constexpr uint32_t kTag = 0x15, kOtherTag = 0x16;
  Start();
  driver().control().thread_reset = 1;
  uint32_t stamp = 20;
  for (const Requestor& row : kRequestors) {
    SCOPED_TRACE(row.why);
    const uint32_t subqueue = LongJob(stamp);
    model().PageFault(DataMasters::kCompute, subqueue, row.requestor,
                      row.tag_matches ? kTag : kOtherTag);
    if (!row.tag_matches) {
      // The fault names another tag than the work on the sub-queue carries.
      gpu.gpu().main().Poke64(0x17030, 1 | uint64_t{row.requestor} << 9 | uint64_t{kTag} << 17);
    }
    board.RunUntil([&] { return health().FaultReported(); }, 1s, "the fault report");
    const wire::GfxFaultRecord& fault = driver().fault();
    EXPECT_EQ(fault.state, wire::GfxFaultRecord::kHalted);
    EXPECT_EQ(fault.data_master_found, row.found ? 1u : 0u);
    EXPECT_EQ(fault.subqueue_found, row.found ? 1u : 0u);
    if (row.found) {
      EXPECT_EQ(fault.data_master, 2u);
      EXPECT_EQ(fault.subqueue, subqueue);
    }
    bool unexpected = false;
    for (const auto& line : driver().ReadLog())
      unexpected |= line.text == "Unexpected page fault requestor (21)";
    EXPECT_EQ(unexpected, row.requestor == 250);
    health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
    AwaitStamp(stamp++, 1);
  }
}

/// Two compute classes stall together: both verdicts are 2 and the fault is fatal.
TEST_P(Fault, TwoStalledComputeClassesAreFatal) {
  wire::GfxConfigRecord& config = driver().config();
  config.check_enabled = 1;
  config.check_period = 1;
  config.progress_checking = 1;
  config.progress_interval = 24'000;
  Start();
  const uint32_t first = LongJob(21);
  const uint32_t second = LongJob(22);
  ASSERT_NE(first, second);
  model().Hang(DataMasters::kCompute);
  board.RunUntil([&] { return health().FaultReported(); }, 2s, "the stall");
  const uint64_t record = work.state_record(2);
  for (const uint32_t q : {first, second})
    EXPECT_EQ(board.bus().Read32(record + wire::kDataMasterLayouts[2].halts[q]), 2u) << q;
  EXPECT_EQ(driver().fault().state, wire::GfxFaultRecord::kHalted);
  EXPECT_EQ(driver().fault().hang_found, 1u);
  EXPECT_EQ(driver().fault().data_master, 2u);
}

/// With power management off no power-up is ever counted, yet a class's first sample still starts
/// from all-ones signatures: a job whose counters read 0 when it is first sampled, more than a
/// millisecond after its list started, counts as progressing and is not taken for stalled.
TEST_P(Fault, FirstSampleCountsAsProgressWithoutPowerManagement) {
  wire::GfxConfigRecord& config = driver().config();
  ASSERT_TRUE(config.power_management[0] == 0 || config.power_management[1] == 0);
  config.check_enabled = 1;
  config.check_period = 5;  // A main check every fifth millisecond.
  config.progress_checking = 1;
  config.progress_interval = 24'000;
  Start();
  model().Hang(DataMasters::kCompute);  // The job's counters stay at 0.
  const uint32_t subqueue = LongJob(26);
  board.RunFor(12ms);
  EXPECT_FALSE(health().FaultReported());
  EXPECT_EQ(gpu.health().power().power_ups, 0u);
  EXPECT_EQ(board.bus().Read32(work.state_record(2) + wire::kDataMasterLayouts[2].halts[subqueue]),
            0u);
}

/// Vertex work of a real context stalls: the check finds it within 21 checks, the fault is fatal
/// and reported with the work's command and context, its scratch memory is cleared, and after the
/// host's acknowledgement the GPU runs work again.
TEST_P(Fault, StalledVertexWorkIsReportedClearedAndRecovered) {
  constexpr uint32_t kContext = 9, kScratchBytes = 0x300, kStamp = 23;
  constexpr uint64_t kScratch = 0x20'0000'0000;
  EveryMillisecond();
  Start();
  driver().control().thread_reset = 1;
  const uint64_t scratch = work.Buffer(rig::GpuContexts::kPage);
  for (uint64_t at = 0; at < rig::GpuContexts::kPage; at += 4)
    board.bus().Write32(scratch + at, 0xA5A5A5A5);
  work.contexts().Map(kContext, kScratch, scratch, rig::GpuContexts::kPage);
  GpuWork::Channel& channel = work.AddChannel(0, 1, kStamp);
  board.bus().At<wire::WorkChannel>(channel.record).context = kContext;
  const uint64_t command = work.Vertex(channel, {.value = 1,
                                                 .work_us = 50'000,
                                                 .context = kContext,
                                                 .scratch = kScratch,
                                                 .scratch_bytes = kScratchBytes});
  work.Push(channel, command);
  work.Kick(channel);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the vertex job's start");
  (void)work.ReadEvents();
  (void)driver().ReadStatistics();
  const uint64_t token = health().map_ring().halt_token;
  const rig::Time hung = board.now();
  model().Hang(DataMasters::kVertex);
  board.RunUntil([&] { return health().FaultReported(); }, 1s, "the stall's report");

  EXPECT_LE(board.now() - hung, 21ms) << "a verdict within 21 checks";
  EXPECT_EQ(board.bus().Read32(work.state_record(0) + wire::kDataMasterLayouts[0].halts[0]), 2u);
  const wire::GfxFaultRecord& fault = driver().fault();
  EXPECT_EQ(fault.state, wire::GfxFaultRecord::kHalted);
  EXPECT_EQ(fault.hang_found, 1u);
  EXPECT_EQ(fault.data_master, 0u);
  EXPECT_EQ(health().map_ring().halt_token, token + 1);
  const std::vector<wire::GfxFaultEvent> faults = FaultEvents();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].halt_token, token) << "the token before the fault's increment";
  EXPECT_EQ(faults[0].command, kStamp) << "the command's stamp index";
  EXPECT_EQ(faults[0].context, kContext);
  EXPECT_EQ(faults[0].vertex_commands[0], command);
  EXPECT_EQ(faults[0].vertex_commands[1], 0u);
  bool counted = false;
  for (const wire::GfxStatsEntry& entry : driver().ReadStatistics()) {
    uint32_t context = 0;
    // Type 7 holds (0, the channel's context) at bytes 20 and 24 of the entry.
    std::memcpy(&context, entry.values + 20, sizeof context);
    counted |= entry.type == 7 && context == kContext;
  }
  EXPECT_TRUE(counted) << "a statistics record of type 7 with the channel's context";
  for (uint64_t at = 0; at < kScratchBytes; at += 4)
    ASSERT_EQ(board.bus().Read32(scratch + at), 0u) << at;
  EXPECT_EQ(board.bus().Read32(scratch + kScratchBytes), 0xA5A5A5A5u) << "and nothing past it";

  health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  GpuWork::Channel& after = work.AddChannel(2, 0, 24);
  Queue(after, 1, 1, 20);
  AwaitStamp(24, 1);
  board.RunUntil([&] { return work.Stamp(kStamp) == 1; }, 1s, "the stopped vertex work, again");
  EXPECT_EQ(driver().fault().state, wire::GfxFaultRecord::kNone);
}

/// The host has not read the event ring, which is full: the fault report waits for room rather
/// than being lost, and the handshake follows it.
TEST_P(Fault, FaultEventWaitsForRoomInTheEventRing) {
  constexpr uint32_t kTag = 0x15;
  Start();
  driver().control().thread_reset = 1;
  const uint32_t subqueue = LongJob(25);
  (void)work.ReadEvents();
  auto& indices =
      board.bus().At<wire::GfxRingIndices>(driver().BusOf(driver().root().event_ring.indices));
  // The ring is full: the host's read index is one ahead of the firmware's write index.
  indices.read = wire::RingNext(indices.write);
  const uint64_t token = health().map_ring().halt_token;
  model().PageFault(DataMasters::kCompute, subqueue, 6, kTag);
  board.RunFor(5ms);
  EXPECT_FALSE(health().FaultReported()) << "the report waits for the host";
  EXPECT_EQ(health().map_ring().halt_token, token);
  (void)work.ReadEvents();
  board.RunUntil([&] { return health().FaultReported(); }, 1s, "the fault report");
  const std::vector<wire::GfxFaultEvent> faults = FaultEvents();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].halt_token, token);
  EXPECT_EQ(faults[0].command, 25u);
  health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  AwaitStamp(25, 1);
}

}  // namespace
}  // namespace gpufw_test
