// What the kernel's task switch and multiple wait cost natively. A switch among 192 tasks should
// cost no more than 1.2 times one between 2.
#include <utility>

#include <benchmark/benchmark.h>

#include "rig/hosts/camera/camera_board.h"
#include "rtxc/bench/rtxc_jobs.h"

namespace {

using namespace std::chrono_literals;
using namespace rtxc_bench;

void Rtxc(benchmark::State& state, Job job) {
  rig::Board board;
  rig::CameraBoard camera(board, "rtxc_bench_image");
  rig::VrnHost& host = camera.host();
  host.settings().boot_arguments[kJobArgument] = std::to_underlying(job);
  host.settings().boot_arguments[kTasksArgument] = state.range(0);
  camera.Boot();
  board.RunFor(1ms);

  while (state.KeepRunningBatch(kBatch)) {
    host.SetScratch(kBatchRegister, 1);
    board.RunUntil([&] { return host.Scratch(kBatchRegister) == 0; }, 1s, "a batch");
  }
}

BENCHMARK_CAPTURE(Rtxc, switch_by_semaphore, Job::kSwitch)->ArgName("tasks")->Arg(2)->Arg(192);
BENCHMARK_CAPTURE(Rtxc, switch_by_yield, Job::kYield)->ArgName("tasks")->Arg(2)->Arg(192);
BENCHMARK_CAPTURE(Rtxc, switch_by_waitm_32, Job::kWaitAny)->ArgName("tasks")->Arg(2)->Arg(192);
BENCHMARK_CAPTURE(Rtxc, signal_and_waitm_32, Job::kPollAny)->ArgName("tasks")->Arg(1);

}  // namespace
