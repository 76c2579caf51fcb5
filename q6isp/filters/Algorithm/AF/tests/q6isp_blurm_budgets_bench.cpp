// What the blur metric costs the image per marked frame when it measures locally, in the image's
// own instructions: a 4032 x 3024 frame (level 2 in use) with the centre object alone, with a face,
// and with a touch region of 16 tiles: the filter's frame, from taking the buffers to posting the
// result, without the harness's steps that post the frame and take the result.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/AF/tests/blurm_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "q6isp/wire/blur_metric.h"
#include "rig/bench/instructions.h"

namespace {

using namespace focus_test::blurm;

constexpr char kImage[] = "q6isp_focus";
constexpr uint32_t kWidth = 4032;
constexpr uint32_t kHeight = 3024;

enum class Objects { kCentre, kFace, kTouch };

class Frames {
 public:
  explicit Frames(Objects objects, rig::CoreKind core = rig::CoreKind::kNative)
      : board_({.core_kind = core}) {
    rig_.Boot();
    (void)rig_.Step("mkfocus", 1);
    (void)rig_.Step("bmrpc", 1);
    (void)rig_.Step("bmsetup", 0);
    (void)rig_.Step("bmprop", q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE, 0, 1);
    (void)rig_.Step("bmpyr", kWidth, kHeight);
    for (size_t l = 0; l < kLevels; ++l) Fill(l);
    const bool face = objects == Objects::kFace, touch = objects == Objects::kTouch;
    (void)rig_.Step("bmmeta", Scene(100, 128, 0, 0), Flags(1, face, touch), 0);
    for (uint16_t i = 0; i < 16; ++i) {
      const auto x = static_cast<uint16_t>(face ? 450 : 300 + 100 * (i % 4));
      const auto y = static_cast<uint16_t>(face ? 450 : 300 + 100 * (i / 4));
      (void)rig_.Step("bmwin", i, Window(x, y, face ? 100 : 100, face ? 100 : 100));
    }
  }

  rig::DebugClient& debug() { return rig_.debug; }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return rig_.Step(name, a, b, c);
  }

  /// One frame, from the post to its result.
  void Frame() {
    (void)rig_.Step("bmpost", ++frame_);
    while (rig_.Step("bmout") == 0) {
    }
  }

 private:
  /// Diagonal stripes of 5 pixels in every pyramid buffer, so that every tile has edges.
  void Fill(size_t l) {
    const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
    for (size_t buffer = 0; buffer < kPyramids; ++buffer) {
      const auto address = static_cast<uint32_t>(rig_.Step("bmplane", l, buffer));
      const auto plane = rig_.camera.memory().Bytes(address, size_t{StrideOf(w)} * h);
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          plane[size_t{y} * StrideOf(w) + x] = std::byte(((x + y) / 5) % 2 ? 200 : 40);
        }
      }
    }
  }

  rig::Board board_;
  focus_test::FocusRig rig_{board_};
  uint32_t frame_ = 0;
};

/// The instructions spent inside the functions that `pattern` names during one frame.
void MarkedFrame(benchmark::State& state, Objects objects, const char* name, const char* pattern) {
  Frames frames(objects);
  frames.Frame();  // The first frame finds the pools and pipes cold.
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, kImage, pattern, [&] { frames.Frame(); }));
  }
}

// The filter's frame.
BENCHMARK_CAPTURE(MarkedFrame, Centre, Objects::kCentre, "MarkedFrame/Centre", "CBlurM::FSM*")
    ->Iterations(1);
BENCHMARK_CAPTURE(MarkedFrame, Face, Objects::kFace, "MarkedFrame/Face", "CBlurM::FSM*")
    ->Iterations(1);
BENCHMARK_CAPTURE(MarkedFrame, Touch, Objects::kTouch, "MarkedFrame/Touch", "CBlurM::FSM*")
    ->Iterations(1);
// Of which the edge maps, whose reciprocal-root estimate is one instruction for four lanes on
// AArch64 but is written out natively.
BENCHMARK_CAPTURE(MarkedFrame, CentreEdgeMaps, Objects::kCentre, "MarkedFrame/CentreEdgeMaps",
                  "*calcEmap*")
    ->Iterations(1);
BENCHMARK_CAPTURE(MarkedFrame, TouchEdgeMaps, Objects::kTouch, "MarkedFrame/TouchEdgeMaps",
                  "*calcEmap*")
    ->Iterations(1);

/// On the emulated core, whose stacks are real: frames of the touch region with every debug print
/// on, the deepest path, then what the filter's task has used of its stack. The pool gives a task
/// six times the stack that it asks for: `stack` is what it gave.
void Stack(benchmark::State& state) {
  for (auto _ : state) {
    Frames frames(Objects::kTouch, rig::CoreKind::kEmulated);
    (void)frames.Step("bmprop", q6isp::wire::ISP_PROPERTY_BLURM_LOG, 1, 1);
    frames.Frame();
    std::istringstream lines(frames.debug().Info("TaskPool"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
      if (fields.size() < 6 || fields[5].find("FlowBlurM00") == std::string::npos) continue;
      std::istringstream stack(fields[4]);
      std::string base, size, used;
      stack >> base >> size >> used;
      state.counters["stack"] = static_cast<double>(std::stoul(size, nullptr, 16));
      state.counters["used"] = static_cast<double>(std::stoul(used, nullptr, 16));
    }
  }
}
BENCHMARK(Stack)->Iterations(1);

}  // namespace
