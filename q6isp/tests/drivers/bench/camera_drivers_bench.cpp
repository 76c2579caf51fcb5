// What the I2C master, the ISP timers and the MIPI receiver base cost the image on their paths, in
// its own instructions (the registers' models apart): one interrupt of a transaction, the task's
// completion of a request without and with four received bytes, Trigger a FIFO entry, a timer's
// interrupt and the receiver's, each without its callback; and a ROHM64305 frame cycle (the
// sensor read started, the estimate and an open-loop focus move). Every figure is one run's total
// divided by the run's count; a callback's own cost is measured apart and taken off. Last, the
// wall time of six stabilised cameras' frame cycles over ten virtual seconds.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/devices/camera/chips/rohm_aps/rohm_aps_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "camera_drivers";
constexpr uint8_t kChip = 0x1A;
/// Requests a run: quick writes of a 2-byte sub-address and a byte (4 FIFO entries), or reads.
constexpr uint64_t kRequests = 20;
constexpr uint64_t kEntriesPerWrite = 4;
constexpr uint64_t kExpirations = 20;
constexpr uint64_t kMipiInterrupts = 20;
constexpr uint64_t kFrames = 20;

/// The driver test image on board 174, with a register chip and a ROHM64305 on bus 0 and its
/// harness's steps.
class Bench {
 public:
  Bench() : chip_(2) {
    camera_.i2c_bus(0).Attach(kChip, chip_);
    rohm_.Attach(camera_.i2c_bus(0));
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
  }

  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    camera_.host().AwaitLog(mark);
    const std::string& log = camera_.host().log().text();
    const size_t at = log.find(" = ", log.find(mark));
    return std::stoull(log.substr(at + 3), nullptr, 16);
  }
  void RunFor(rig::Duration duration) { board_.RunFor(duration); }
  rig::Board& board() { return board_; }
  rig::CameraBoard& camera() { return camera_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage};
  rig::DebugClient debug_{camera_.host()};
  rig::I2cRegisterChip chip_;
  rig::camera::RohmApsChip rohm_{board_, rig::camera::kROHM64305Kind5};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

using Work = void (*)(Bench&);

void Writes(Bench& bench) { bench.Step("batch", 0, kChip, kRequests); }
/// A batch short enough that no transaction ends while Trigger writes it.
constexpr uint64_t kShortBatch = 2;
void ShortWrites(Bench& bench) { bench.Step("batch", 0, kChip, kShortBatch); }
void Reads(Bench& bench) { bench.Step("rdasync", 0, kChip, kRequests); }
/// A 1 ms periodic timer for kExpirations periods.
void Expirations(Bench& bench) {
  bench.Step("tstart", 1, 1'000'000, uint32_t(-1));
  bench.RunFor(std::chrono::microseconds(1000 * kExpirations + 500));
  bench.Step("tstop", 1);
}
/// Interrupts of the receiver on its register double, each with a reported bit.
void MipiInterrupts(Bench& bench) {
  for (uint64_t i = 0; i < kMipiInterrupts; ++i) bench.Step("mipi", 4, 0x2001);
}

/// Frames of a ROHM64305 found, calibrated, reset and awake, its lens moving between 60 and
/// 140 µm, so that every frame writes a new code.
void RohmFrames(Bench& bench) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    (void)bench.Step("rhprobe", 0, 0);
    (void)bench.Step("rhcal");
    (void)bench.Step("rhreset");
    (void)bench.Step("rhstby", 0);
  }
  bench.Step("rhcycle", kFrames, 60 * 256, 140 * 256);
}

/// The image's instructions inside `function` during `work`, divided by `per`; the work runs once
/// before, so that its first-time costs stay out.
void Inside(benchmark::State& state, const char* name, const char* function, Work work,
            uint64_t per) {
  Bench bench;
  work(bench);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(name, kImage, function, [&] { work(bench); });
    state.counters["instructions"] = static_cast<double>(total) / static_cast<double>(per);
  }
}

constexpr char kIsr[] = "CSMBusController::SmbISR*";
constexpr char kCompletion[] = "CSMBusController::CompletionProcess*";
constexpr char kTrigger[] = "CSMBusController::Trigger(*";
constexpr char kTimerIsr[] = "CISPTimer::TimerISR*";
constexpr char kTimerCallback[] = "(anonymous namespace)::Note(*";
constexpr char kMipiIsr[] = "CMipiCsi2::ISR*";
constexpr char kMipiCallback[] = "(anonymous namespace)::Report(*";
constexpr char kRohmFrame[] = "(anonymous namespace)::RohmFrame*";

#define INSIDE(label, function, work, per) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, function, work, per)->Iterations(1)

// Budgets: 150 an interrupt (one a transaction), 300 a completed request plus the received
// bytes' copy, 40 a FIFO entry, 100 a timer interrupt and 60 a receiver interrupt besides their
// callbacks; 5,000 a ROHM64305 frame cycle, its bus master's enqueues and triggers included.
INSIDE(smb_isr, kIsr, &Writes, kRequests);
INSIDE(smb_completion_write, kCompletion, &Writes, kRequests);
INSIDE(smb_completion_read4, kCompletion, &Reads, kRequests);
INSIDE(smb_trigger_entry, kTrigger, &Writes, kRequests* kEntriesPerWrite);
INSIDE(smb_trigger_entry_short, kTrigger, &ShortWrites, kShortBatch* kEntriesPerWrite);
INSIDE(timer_isr_with_callback, kTimerIsr, &Expirations, kExpirations);
INSIDE(timer_callback, kTimerCallback, &Expirations, kExpirations);
INSIDE(mipi_isr_with_callback, kMipiIsr, &MipiInterrupts, kMipiInterrupts);
INSIDE(mipi_callback, kMipiCallback, &MipiInterrupts, kMipiInterrupts);
INSIDE(rohm64305_frame_cycle, kRohmFrame, &RohmFrames, kFrames);

/// Six stabilised cameras, an AD5844 at each end of buses 0, 2 and 3, each running a frame cycle
/// (position read, stabiliser move, focus move) at 30 frames a second for ten virtual seconds:
/// the wall time of the ten seconds, and how many times faster than real time they ran.
void SixCameras(benchmark::State& state) {
  constexpr uint64_t kFramesASecond = 30, kSeconds = 10;
  for (auto _ : state) {
    state.PauseTiming();
    Bench bench;
    const rig::camera::Ad584xModule module{};
    std::vector<std::unique_ptr<rig::camera::Ad584xChip>> chips;
    for (const unsigned bus : {0u, 2u, 3u}) {
      for (const bool strapped : {false, true}) {
        chips.push_back(std::make_unique<rig::camera::Ad584xChip>(
            bench.board(), rig::camera::kAD5844, strapped, module));
        chips.back()->Attach(bench.camera().i2c_bus(bus));
      }
    }
    if (bench.Step("six") != 6) state.SkipWithError("not all six cameras started");
    state.ResumeTiming();
    const auto wall = std::chrono::steady_clock::now();
    uint64_t cycles = 0;
    // A second a step: a debug call is answered within five.
    for (uint64_t second = 0; second < kSeconds; ++second) {
      cycles += bench.Step("frames", kFramesASecond, kFramesASecond);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - wall;
    state.counters["cycles"] = static_cast<double>(cycles);
    state.counters["times_real_time"] = static_cast<double>(kSeconds) / took.count();
  }
}
BENCHMARK(SixCameras)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
