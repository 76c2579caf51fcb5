// With an 8-bit network that fills the blob, the detector should run at 200 times real time or
// more.
#include <benchmark/benchmark.h>

#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/voicetrigger/detector/Detector.h"

namespace {

using keyword::LayerKind;

/// 16 spliced frames of 13 cepstra, then 8-bit layers of `first` and 64 units; 16 outputs.
rig::KeywordBlob EightBitBlob(uint32_t first) {
  constexpr uint32_t kContext = 16, kFeatures = 13;
  rig::KeywordBlob blob = rig::ToneKeywordBlob();
  blob.front_end = {};
  blob.network = {.inputs = kContext * kFeatures, .context_frames = kContext};
  blob.layers.clear();
  blob.AddLayer(LayerKind::kSigmoid, blob.network.inputs);
  for (const uint32_t outputs : {first, 64u, 64u, 16u}) {
    const size_t padded = (blob.layers.back().outputs + 15) / 16 * 16;
    const std::vector<int8_t> weights(outputs * padded, 3);
    blob.AddLayer(outputs == 16 ? LayerKind::kByteAffineLogSoftmax : LayerKind::kByteAffineSigmoid,
                  outputs)
        .Append(weights)
        .Append(std::vector<int32_t>(outputs))
        .Append(std::vector{0.01f});
  }
  return blob;
}

void FullSizeDetector(benchmark::State& state) {
  // The widest first layer whose blob and work area still fit the buffer.
  std::vector<std::byte> buffer;
  keyword::Detector detector;
  uint32_t first = 256;
  for (; first > 0; first -= 8) {
    buffer = EightBitBlob(first).Encode();
    const size_t blob_size = buffer.size();
    buffer.resize(keyword::kMaxBlobSize);
    if (detector.Build(buffer)) {
      state.counters["blob_bytes"] = blob_size;
      break;
    }
  }
  if (first == 0) return state.SkipWithError("no blob fits");
  state.counters["first_layer"] = first;

  const std::vector samples = rig::Tones(rig::kKeywordTones);
  for (auto _ : state) benchmark::DoNotOptimize(detector.nde_process(samples));
  state.counters["times_real_time"] = {samples.size() / 16'000.0,
                                       benchmark::Counter::kIsIterationInvariantRate};
}
BENCHMARK(FullSizeDetector);

}  // namespace
