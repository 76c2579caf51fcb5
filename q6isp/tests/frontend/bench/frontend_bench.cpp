// What the front end's handlers and getters cost the image, in its own instructions: the MIPI
// receiver's interrupt with its callback and without, and the statistics driver's read of one
// AE/AWB window's element, which the statistics filter makes for each window after the
// statistics interrupt. Every figure is one run's total divided by the run's count. Last, the
// wall time that the rig's statistics pipe takes for a 1920 x 1080 frame with two AE windows.
#include <chrono>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/frontend/frontend_ops.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "isp_frontend";
constexpr uint64_t kInterrupts = 20;
constexpr uint64_t kReads = 20;

class Bench {
 public:
  Bench() {
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("mq8start", 3, 1'000'000'000);
  }

  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    camera_.host().AwaitLog(mark);
    return 0;
  }
  rig::Board& board() { return board_; }
  rig::CameraBoard& camera() { return camera_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage};
  rig::DebugClient debug_{camera_.host()};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

using Work = void (*)(Bench&);

/// Port 0's receiver reports error status bit 0, once an interrupt.
void MipiInterrupts(Bench& bench) {
  for (uint64_t i = 0; i < kInterrupts; ++i) {
    bench.camera().mipi().Raise(0, 1u << 0, 0);
    bench.board().RunFor(200us);
  }
}

void ElementReads(Bench& bench) {
  for (uint64_t i = 0; i < kReads; ++i) {
    bench.Step("fsop", static_cast<uint64_t>(frontend_test::StatsOp::kAeAwbGet), 0, i % 8);
  }
}

void Inside(benchmark::State& state, const char* name, const char* function, Work work,
            uint64_t per) {
  Bench bench;
  work(bench);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(name, kImage, function, [&] { work(bench); });
    state.counters["instructions"] = static_cast<double>(total) / static_cast<double>(per);
  }
}

#define INSIDE(label, function, work, per) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, function, work, per)->Iterations(1)

// Budgets: 200 for the MIPI handler, its callback included.
INSIDE(mipi_q8_isr_with_callback, "CMipiCsi2_Q8::ISR*", &MipiInterrupts, kInterrupts);
INSIDE(mipi_q8_callback, "(anonymous namespace)::Woken(*", &MipiInterrupts, kInterrupts);
INSIDE(stats_element_read, "CFEStatsDrvQ8::AWBAEStatsGet*", &ElementReads, kReads);

/// The rig's pipe alone, on the flat scene of the statistics scenarios.
void PipeFrame(benchmark::State& state) {
  rig::Board board;
  rig::camera::IspBanks banks(board);
  rig::camera::StatisticsPipes pipes(board, banks);
  rig::Storage& bank = banks.bank(0);
  constexpr uint32_t kBlock = 0x20000;
  bank.Poke32(kBlock + 4 * 4357, 1u << 31);
  bank.Poke32(kBlock + 4 * 4373, 1920 | 1080 << 16);
  bank.Poke32(kBlock + 4 * 4358, 1u << 31);
  bank.Poke32(kBlock + 4 * 4366, 960 | 540 << 16);
  bank.Poke32(kBlock + 4 * 4374, 1920 | 1080 << 16);
  rig::camera::StatisticsPipes::Frame frame{.width = 1920, .height = 1080};
  frame.samples.assign(size_t{1920} * 1080, 400);
  for (auto _ : state) {
    pipes.Run(0, 0, frame, 1ms);
    board.RunFor(1ms);
  }
}
BENCHMARK(PipeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
