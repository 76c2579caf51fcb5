// The fault path seen from the host: which data master and sub-queue a page fault is charged to,
// by its requestor's class and its work's tag, and two stalled compute classes that the periodic
// check reports together.
#include "gpufw/tests/work_fixture.h"
#include "rig/hosts/gpu/gpu_health.h"

namespace gpufw_test {
namespace {

class Fault : public Work {
 protected:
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

}  // namespace
}  // namespace gpufw_test
