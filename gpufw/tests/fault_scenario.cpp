// The fault path seen from the host: which data master and sub-queue a page fault is charged to,
// by its requestor's class and its work's tag; two stalled compute classes that the periodic
// check reports together; stalled vertex work taken through the whole recovery; compute work that
// ignores its stop, preempted by the watchdog; the checks' interval; and a fault report that waits
// for room in the event ring.
#include <cstring>

#include "gpufw/tests/work_fixture.h"
#include "rig/hosts/gpu/gpu_driver.h"
#include "rig/hosts/gpu/gpu_health.h"

namespace gpufw_test {
namespace {

class Fault : public Work {
 protected:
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
    const uint32_t subqueue = gpu.gpu().main().Peek32(0x100F0) & 3;
    // Work faults only once it has run a little: the firmware fills the sub-queue's row after it
    // starts the unit, and a fault in between would find no work there.
    board.RunFor(50us);
    return subqueue;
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
  EveryMillisecond();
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
  config.progress_interval = 1'000;
  Start();
  model().Hang(DataMasters::kCompute);  // The job's counters stay at 0.
  const uint32_t subqueue = LongJob(26);
  board.RunFor(12ms);
  EXPECT_FALSE(health().FaultReported());
  EXPECT_EQ(gpu.health().power().power_ups, 0u);
  EXPECT_EQ(board.bus().Read32(work.state_record(2) + wire::kDataMasterLayouts[2].halts[subqueue]),
            0u);
}

/// Compute work that yields only to a forced stop keeps running when the more urgent channel's
/// work stops it: its row then reads stopped, bound and not yet preempted (1, 1, 0). The watchdog
/// counts it at every main check and preempts it at the tenth, nine to ten milliseconds after the
/// stop: the channel's preemption count (byte 0x80) becomes 1, the host gets a type-8 event of
/// subtype 2 naming the job with its halves swapped, and the preempted work is given up: its stamp
/// comes though it ran less than its length, and it never runs again. Only sub-queue 2 is in use,
/// so that the urgent work waits for it.
TEST_P(Fault, ComputeJobThatIgnoresItsStopIsPreemptedAtTheTenthCheck) {
  constexpr uint32_t kStoppedRow = 0xCE8, kPreemptedRow = 0xCEC;
  EveryMillisecond();
  driver().config().subqueue_masks[2] = 0x4;
  model().ComputeStopsForcedOnly(true);
  Start();
  GpuWork::Channel& slow = work.AddChannel(2, 3, 12);
  GpuWork::Channel& urgent = work.AddChannel(2, 0, 13);
  board.bus().At<wire::WorkChannel>(urgent.record).arbitration_mask = ~0u;
  const uint64_t job = work.Compute(slow, {.value = 1, .work_us = 50'000});
  work.Push(slow, job);
  work.Kick(slow);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the slow job");
  const uint64_t record = work.state_record(2);
  Queue(urgent, 1, 2, 10);
  board.RunUntil([&] { return board.bus().Read32(record + kStoppedRow) == 1; }, 1s, "the stop");
  const rig::Time stopped = board.now();
  static_cast<void>(work.ReadEvents());
  board.RunFor(8ms);
  EXPECT_EQ(model().running(), 1u) << "the stop is not taken";
  EXPECT_EQ(board.bus().Read32(record + kPreemptedRow), 0u);
  const uint64_t notifications = driver().notifications();
  AwaitStamp(12, 1);
  using Milli = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Milli(board.now() - stopped).count(), 9.5, 0.6) << "ten checks, a millisecond apart";
  EXPECT_EQ(board.bus().At<wire::WorkChannel>(slow.record).preemptions, 1u);
  driver().AwaitNotifications(notifications);
  std::vector<wire::GfxWorkStoppedEvent> stops;
  for (const wire::GfxEvent& event : work.ReadEvents()) {
    if (event.type == wire::GfxEvent::kWorkStopped)
      stops.push_back(std::bit_cast<wire::GfxWorkStoppedEvent>(event));
  }
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].subtype, 2u);
  EXPECT_EQ(stops[0].tag, job >> 32 | job << 32);
  AwaitStamp(13, 2);
  board.RunFor(60ms);
  ASSERT_EQ(model().stops().size(), 1u);
  EXPECT_LT(model().stops()[0].end - model().stops()[0].start, 50ms) << "given up part-way";
  EXPECT_EQ(model().runs().size(), 2u) << "only the urgent jobs ran to their end";
}

/// The host gives the checks' interval in µs: 2,500 µs apart, each traced as it begins, is 60,000
/// ticks.
TEST_P(Fault, ChecksComeAtTheHostsIntervalInMicroseconds) {
  constexpr uint32_t kCheckBegins = 261, kBackgroundClass = 1;
  EveryMillisecond();
  driver().config().progress_interval = 2'500;
  driver().control().trace_enable[0] = kBackgroundClass;
  Start();
  static_cast<void>(LongJob(27));  // The checks run while the GPU is up.
  static_cast<void>(driver().ReadTrace());
  board.RunFor(20ms);
  std::vector<uint64_t> begins;
  for (const wire::GfxTraceRecord& record : driver().ReadTrace()) {
    if (wire::GfxTraceRecord::kEvent.in(record.event_and_thread) == kCheckBegins)
      begins.push_back(record.time);
  }
  ASSERT_GE(begins.size(), 7u);
  for (size_t i = 1; i < begins.size(); ++i)
    EXPECT_NEAR(static_cast<double>(begins[i] - begins[i - 1]), 60'000, 240) << i;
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
