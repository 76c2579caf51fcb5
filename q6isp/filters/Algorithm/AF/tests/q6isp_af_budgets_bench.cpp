// What the focus filter costs the image per frame and channel, in its own instructions: the
// per-frame process of channel 0 (taking the inputs, the engine's step, the scores, the hints,
// the result and the host sections), through the focus image in lock step with the scene, on a
// frame of a one-shot scan, on an idle frame, and on a frame of the hints' watch after a scan.
// The filter's frame is counted from the buffer processor taking the frame (the process is
// inlined into it) to its release of the inputs; the harness's steps that post the frame and take
// the result are not counted.
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "rig/bench/instructions.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "q6isp_focus";
constexpr auto kFrame = 33'333us;
constexpr auto kMidExposure = 5ms;

enum class Setup {
  kScanning,  ///< A one-shot scan is under way.
  kIdle,      ///< No search, no hints.
  kWatching,  ///< Hints on, the scan done: the hint's vote runs.
};

class Frames {
 public:
  explicit Frames(Setup setup) {
    rig_.focus.Add({.area = {0, 0, 1, 1}, .inFocus = 142, .contrast = 64, .meanLuma = 128});
    rig_.Boot();
    (void)rig_.Step("afattach");
    (void)rig_.Step("mkfocus", 1);
    Frame();
    if (setup == Setup::kWatching) (void)rig_.Step("afpropw", 0, 0x741, 1);
    if (setup != Setup::kIdle) (void)rig_.Step("oneshot", 0);
    const int before = setup == Setup::kScanning ? 3 : setup == Setup::kWatching ? 40 : 5;
    for (int i = 0; i < before; ++i) Frame();
  }
  void Frame() {
    (void)rig_.Frame(frame_++, kMidExposure);
    board_.RunFor(kFrame);
  }

 private:
  rig::Board board_;
  focus_test::FocusRig rig_{board_};
  uint32_t frame_ = 0;
};

void ProcessFrame(benchmark::State& state, Setup setup, const char* name) {
  Frames frames(setup);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, kImage, "CAFVelmo::BufferProcessor*", [&] { frames.Frame(); }));
  }
}

BENCHMARK_CAPTURE(ProcessFrame, Scanning, Setup::kScanning, "ProcessFrame/Scanning")->Iterations(1);
BENCHMARK_CAPTURE(ProcessFrame, Idle, Setup::kIdle, "ProcessFrame/Idle")->Iterations(1);
BENCHMARK_CAPTURE(ProcessFrame, Watching, Setup::kWatching, "ProcessFrame/Watching")->Iterations(1);

}  // namespace
