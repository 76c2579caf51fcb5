// What commands and pipes cost natively. Targets: a synchronous command round trip between two
// tasks in 1.5 us, a pipe post and take in 1 us.
#include <utility>

#include <benchmark/benchmark.h>

#include "rig/hosts/camera/camera_board.h"
#include "vrn/core/bench/objects_jobs.h"

namespace {

using namespace std::chrono_literals;
using namespace objects_bench;

void Objects(benchmark::State& state, Job job) {
  rig::Board board;
  rig::CameraBoard camera(board, "objects_bench_image");
  rig::VrnHost& host = camera.host();
  host.settings().boot_arguments[kJobArgument] = std::to_underlying(job);
  camera.Boot();
  board.RunFor(1ms);

  while (state.KeepRunningBatch(kBatch)) {
    host.SetScratch(kBatchRegister, 1);
    board.RunUntil([&] { return host.Scratch(kBatchRegister) == 0; }, 100s, "a batch");
  }
}

BENCHMARK_CAPTURE(Objects, command_round_trip, Job::kCommand);
BENCHMARK_CAPTURE(Objects, timed_command_round_trip, Job::kTimedCommand);
BENCHMARK_CAPTURE(Objects, pipe_post_and_pend, Job::kPipe);

}  // namespace
