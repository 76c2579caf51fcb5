// Once the firmware is ready it takes nothing more from the kernel heap: the board reads the heap's
// count of blocks handed out, while a stream of compute, vertex and pixel work, power ticks with a
// duty cycle's power-downs and power-ups, a fault's recovery and a sleep with its wake go by; and
// over a hundred sleeps and wakes with work before each.
#include <string>

#include "gpufw/tests/work_fixture.h"
#include "rig/hosts/gpu/gpu_health.h"

namespace gpufw_test {
namespace {

class Allocation : public Work {
 protected:
  uint64_t HeapAllocations() {
    return board.bus().Read64(gpu.core().Symbol("_mrl_heap_allocations").address);
  }

  /// Power management on with the rig's profile, 10 ms ticks and a check every millisecond.
  void StartManaged() {
    gpu.health().UseProfile();
    wire::GpuPowerRecord& power = gpu.health().power();
    power.period_ms = 10;
    for (wire::GfxControllerBlock* block : {&power.host_run, &power.thermal, &power.power_limit})
      block->limit = 300;
    power.power_limit.fixed_limit = 300;
    driver().control().host_cap_a = 300;
    driver().control().host_cap_b = 300;
    driver().control().utilisation_fixed = 300;
    wire::GfxConfigRecord& config = driver().config();
    config.check_enabled = 1;
    config.check_period = 1;
    config.progress_checking = 1;
    config.progress_interval = 1'000;
    Start();
    driver().control().thread_reset = 1;
  }

  /// A few jobs of each data master, each after the one before it.
  void Stream(uint32_t stamp, uint32_t jobs) {
    GpuWork::Channel& vertex = work.AddChannel(0, 0, stamp);
    GpuWork::Channel& pixel = work.AddChannel(1, 0, stamp + 1);
    GpuWork::Channel& compute = work.AddChannel(2, 0, stamp + 2);
    for (uint32_t job = 1; job <= jobs; ++job) {
      work.Push(vertex, work.Vertex(vertex, {.value = job, .work_us = 200}));
      work.Push(pixel, work.Barrier(pixel, job, stamp, job, false));
      work.Push(pixel, work.Pixel(pixel, {.value = job, .work_us = 200}));
      work.Push(compute, work.Compute(compute, {.value = job, .work_us = 200}));
    }
    for (const GpuWork::Channel* channel : {&vertex, &pixel, &compute}) work.Kick(*channel);
    for (uint32_t index = stamp; index < stamp + 3; ++index) AwaitStamp(index, jobs);
    (void)work.ReadEvents();
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Allocation, kImages);

TEST_P(Allocation, NothingIsAllocatedAfterStartUp) {
  StartManaged();
  const uint64_t ready = HeapAllocations();
  ASSERT_GT(ready, 0u) << "the count is read from the image";
  Stream(10, 8);

  // A cap of 40 gates the GPU off for most of each period, under a stream of short jobs.
  rig::PowerController& harrow = gpu.gpu().power();
  const uint32_t power_ups = gpu.health().power().power_ups;
  driver().control().host_cap_a = 40;
  GpuWork::Channel& duty = work.AddChannel(2, 0, 20);
  Queue(duty, 1, 40, 2'000);
  AwaitStamp(20, 40);
  EXPECT_GE(gpu.health().power().power_ups, power_ups + 3) << "powered down and up by the cap";
  driver().control().host_cap_a = 300;

  // A page fault on a long compute job; the host recovers and the work goes on.
  GpuWork::Channel& faulty = work.AddChannel(2, 0, 21);
  const uint32_t running = model().running();
  Queue(faulty, 1, 1, 50'000);
  board.RunUntil([&] { return model().running() > running; }, 1s, "the long job's start");
  model().PageFault(DataMasters::kCompute, gpu.gpu().main().Peek32(0x100F0) & 3, 6, 0x15);
  board.RunUntil([&] { return gpu.health().FaultReported(); }, 1s, "the fault report");
  gpu.health().AcknowledgeFault({work.state_record(0), work.state_record(1), work.state_record(2)});
  AwaitStamp(21, 1);
  Stream(30, 2);

  // The GPU goes off, the co-processor sleeps and wakes, and the next work runs.
  driver().control().immediate_power_down = 1;
  board.RunUntil([&] { return harrow.state() == 0; }, 20ms, "the power-down");
  gpu.Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_EQ(driver().control().awake, 0u);
  gpu.Wake();
  board.RunUntil([&] { return driver().control().awake == 1; }, 10ms, "the wake");
  Stream(40, 2);

  EXPECT_EQ(HeapAllocations(), ready);
}

TEST_P(Allocation, AHundredSleepsAfterWorkLoseDoubleAndTakeNothing) {
  constexpr uint32_t kCycles = 100, kJobs = 3, kStamp = 50;
  StartManaged();
  // The GPU goes off as soon as each cycle's work is done.
  driver().control().immediate_power_down = 1;
  const uint64_t ready = HeapAllocations();
  // Its ring of 256 commands wraps on the way.
  GpuWork::Channel& compute = work.AddChannel(2, 0, kStamp);
  rig::PowerController& harrow = gpu.gpu().power();
  for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const size_t runs = model().runs().size();
    Queue(compute, cycle * kJobs + 1, kJobs, 100);
    AwaitStamp(kStamp, (cycle + 1) * kJobs);
    board.RunFor(1ms);
    ASSERT_EQ(model().runs().size(), runs + kJobs) << "each job runs once";
    // The host takes the events, or the firmware waits for room to post the next.
    (void)work.ReadEvents();
    board.RunUntil([&] { return harrow.state() == 0; }, 20ms, "the power-down");
    gpu.Sleep(rig::PowerValue::kRetainedSleep);
    ASSERT_EQ(driver().control().awake, 0u);
    gpu.Wake();
    board.RunUntil([&] { return driver().control().awake == 1; }, 10ms, "the wake");
  }
  EXPECT_EQ(model().lost(), 0u);
  EXPECT_EQ(HeapAllocations(), ready);
}

}  // namespace
}  // namespace gpufw_test
