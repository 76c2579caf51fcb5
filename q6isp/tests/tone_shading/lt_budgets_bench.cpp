// What local tone mapping costs the image per frame, in the image's own instructions: a whole
// frame of a 4032 × 3024 frame's synthetic statistics (the driver's inputs, the engine, the
// filters, the output buffer, and the harness's post and collection), stopped (bypass) and
// started; then, on the emulated core, what the filter's task has used of its stack, and the heap
// that the filter and its driver take.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/tests/tone_shading/lt_exchange.h"
#include "q6isp/tests/tone_shading/tone_shading_rig.h"
#include "rig/bench/instructions.h"

namespace {

using ltm_test::FrameExchange;

class Frames {
 public:
  explicit Frames(bool started, rig::CoreKind core = rig::CoreKind::kNative)
      : board_({.core_kind = core}) {
    rig_.Boot();
    if (!started) (void)rig_.Step("ltcmd", kLTMUpdateStop);
    (void)rig_.Step("ltcmd", kLTMParamsReset, 4032u | 3024u << 16);
    exchange_ = rig_.host.memory().Allocate(sizeof(FrameExchange));
    auto x = std::make_unique<FrameExchange>();
    x->thumbnailSize = (32u * 126) << 16 | (24u * 126);
    x->thumbnailCellWidth = 126;
    x->thumbnailCellHeight = 126;
    x->thumbnailChannels = ltm_test::kThumbnailChannels;
    x->thumbnailBins = 64;
    x->localRegionWidth = 504;
    x->localRegionHeight = 504;
    x->globalSize = 4032u << 16 | 3024u;
    for (size_t i = 0; i < std::size(x->thumbnail); ++i) x->thumbnail[i] = uint16_t(i * 37 % 60000);
    for (auto& bin : x->localHistograms) bin = 504 * 504 / 2 / 64;
    for (auto& bin : x->globalHistograms) bin = 4032 * 3024 / 2 / 256;
    for (auto* gain : {&x->meta.toneShading.exposureGainA, &x->meta.toneShading.exposureGainB,
                       &x->meta.toneShading.exposureGainC, &x->meta.toneShading.exposureGainD,
                       &x->meta.toneShading.exposureGainE, &x->meta.ltm.toneGain}) {
      *gain = 256;
    }
    x->meta.toneShading.integrationTime = 10000;
    x->meta.toneShading.sceneLux = 300;
    x->meta.ltm.exposureGainF = 256;
    x->meta.ltm.ltmGain = 1.0f;
    x->meta.ltm.ltmLumaGain = 1.0f;
    x->meta.ltm.prevMS = 1;
    x->meta.ltm.gamutCheckEnable = 1;
    std::memcpy(rig_.host.memory().Bytes(exchange_, sizeof *x).data(), x.get(), sizeof *x);
  }

  void Frame() { (void)rig_.Step("ltframe", exchange_, sizeof(FrameExchange)); }

  tone_test::ToneShadingRig& rig() { return rig_; }

 private:
  rig::Board board_;
  tone_test::ToneShadingRig rig_{board_};
  uint32_t exchange_ = 0;
};

/// The image's whole frame, from the harness's post to the collected buffer: the driver's budget
/// with the harness's steps on top, so an upper bound of it.
void PerFrame(benchmark::State& state, bool started, const char* name) {
  Frames frames(started);
  frames.Frame();  // The first frame finds the pool and the records cold.
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructions(name, tone_test::kImageName, [&] { frames.Frame(); }));
  }
}

BENCHMARK_CAPTURE(PerFrame, Stopped, false, "PerFrame/Stopped")->Iterations(1);
BENCHMARK_CAPTURE(PerFrame, Started, true, "PerFrame/Started")->Iterations(1);

/// On the emulated core, whose stacks are real: the filter's task after a frame. The pool gives a
/// task six times the stack that it asks for: `stack` is what it gave.
void Stack(benchmark::State& state) {
  for (auto _ : state) {
    Frames frames(true, rig::CoreKind::kEmulated);
    frames.Frame();
    std::istringstream lines(frames.rig().debug.Info("TaskPool"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
      if (fields.size() < 6 || fields[5].find(ltm_test::kFilterName) == std::string::npos) continue;
      std::istringstream stack(fields[4]);
      std::string base, size, used;
      stack >> base >> size >> used;
      state.counters["stack"] = static_cast<double>(std::stoul(size, nullptr, 16));
      state.counters["used"] = static_cast<double>(std::stoul(used, nullptr, 16));
    }
  }
  // What one channel's filter, driver and engine take of the heap (the pool's buffers apart).
  state.counters["heap"] = static_cast<double>(sizeof(CLTMQ8) + sizeof(q6isp::CLTMDrvLTM52) +
                                               sizeof(q6isp::CLTMComputeLTM52));
}
BENCHMARK(Stack)->Iterations(1);

}  // namespace
