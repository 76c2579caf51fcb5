// What the blur metric costs the image per marked frame when it measures locally, in the image's
// own instructions: a 4032 x 3024 frame (level 2 in use) with the centre object alone, with a face,
// and with a touch region of 16 tiles: the filter's frame, from taking the buffers to posting the
// result, without the harness's steps that post the frame and take the result.
#include <cstring>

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
  explicit Frames(Objects objects) {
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

  /// One frame, from the post to its result.
  void Frame() {
    (void)rig_.Step("bmpost", ++frame_);
    while (rig_.Step("bmout") == 0) {
    }
  }

 private:
  /// Diagonal stripes of 5 pixels, so that every tile has edges.
  void Fill(size_t l) {
    const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
    const auto address = static_cast<uint32_t>(rig_.Step("bmplane", l));
    const auto plane = rig_.camera.memory().Bytes(address, size_t{StrideOf(w)} * h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        plane[size_t{y} * StrideOf(w) + x] = std::byte(((x + y) / 5) % 2 ? 200 : 40);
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

}  // namespace
