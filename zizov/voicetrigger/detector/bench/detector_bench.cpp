// With a network that fills the blob, the detector should run at 200 times real time or more.
#include <benchmark/benchmark.h>

#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/voicetrigger/detector/Detector.h"

namespace {

using keyword::LayerKind;

rig::KeywordBlob FullSizeBlob() {
  constexpr uint32_t kContext = 16, kFeatures = 13;
  rig::KeywordBlob blob = rig::ToneKeywordBlob();
  blob.front_end = {};
  blob.network = {.inputs = kContext * kFeatures, .context_frames = kContext};
  blob.layers.clear();
  blob.AddLayer(LayerKind::kSigmoid, blob.network.inputs);
  for (const uint32_t outputs : {64, 64, 64, 16}) {
    const std::vector<int8_t> weights(outputs * blob.layers.back().outputs, 3);
    blob.AddLayer(outputs == 16 ? LayerKind::kByteAffineLogSoftmax : LayerKind::kByteAffineSigmoid,
                  outputs)
        .Append(weights)
        .Append(std::vector<int32_t>(outputs))
        .Append(std::vector{0.01f});
  }
  return blob;
}

void FullSizeDetector(benchmark::State& state) {
  std::vector buffer = FullSizeBlob().Encode();
  buffer.resize(keyword::kMaxBlobSize);
  keyword::Detector detector;
  if (!detector.Build(buffer)) state.SkipWithError("the blob was refused");

  const std::vector samples = rig::Tones(rig::kKeywordTones);
  for (auto _ : state) benchmark::DoNotOptimize(detector.nde_process(samples));
  state.counters["times_real_time"] = {samples.size() / 16'000.0,
                                       benchmark::Counter::kIsIterationInvariantRate};
}
BENCHMARK(FullSizeDetector);

}  // namespace
