// With an 8-bit network that fills the host's buffer, the detector should run at 200 times real
// time or more.
#include <array>
#include <memory>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/wire.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/voicetrigger/detector/Detector.h"

namespace {

using keyword::LayerKind;

constexpr double kTarget = 200;  ///< Times real time.

/// 16 spliced frames of 13 cepstra, then 8-bit layers of the hidden widths given; 16 outputs.
rig::KeywordBlob EightBitBlob(std::span<const uint32_t> hidden) {
  constexpr uint32_t kContext = 16, kFeatures = 13, kOutputs = 16;
  rig::KeywordBlob blob = rig::ToneKeywordBlob();
  blob.front_end = {};
  blob.network = {.inputs = kContext * kFeatures, .context_frames = kContext};
  blob.layers.clear();
  blob.AddLayer(LayerKind::kSigmoid, blob.network.inputs);
  std::vector<uint32_t> widths(hidden.begin(), hidden.end());
  widths.push_back(kOutputs);
  for (size_t layer = 0; layer < widths.size(); ++layer) {
    const uint32_t outputs = widths[layer];
    const size_t padded = (blob.layers.back().outputs + 15) / 16 * 16;
    const std::vector<int8_t> weights(outputs * padded, 3);
    const bool last = layer + 1 == widths.size();
    blob.AddLayer(last ? LayerKind::kByteAffineLogSoftmax : LayerKind::kByteAffineSigmoid, outputs)
        .Append(weights)
        .Append(std::vector<int32_t>(outputs))
        .Append(std::vector{0.01f});
  }
  return blob;
}

/// Whether the blob, with the detector's work area after it, fits the host's buffer; a fresh
/// detector each time, as one that failed to build is not usable.
bool Fits(std::span<const uint32_t> hidden, std::vector<std::byte>& buffer, size_t& blob_size) {
  buffer = EightBitBlob(hidden).Encode();
  blob_size = buffer.size();
  if (blob_size > keyword::kMaxBlobSize) return false;
  buffer.resize(keyword::kMaxBlobSize);
  return std::make_unique<keyword::Detector>()->Build(buffer);
}

/// The fewest bytes of the buffer that the blob and the detector's work area need: the blob's
/// own header is made to offer less and less room after it.
size_t BytesUsed(std::span<const std::byte> blob) {
  size_t low = 0, high = keyword::kMaxBlobSize - blob.size();
  while (low + 1 < high) {
    const size_t middle = (low + high) / 2;
    std::vector<std::byte> buffer(blob.begin(), blob.end());
    keyword::BlobHeader header = base::Load<keyword::BlobHeader>(buffer).value();
    header.work_area.size = middle;
    buffer.resize(blob.size() + middle);
    const bool built =
        base::Store(buffer, header) && std::make_unique<keyword::Detector>()->Build(buffer);
    (built ? high : low) = middle;
  }
  return blob.size() + high;
}

// The network fills the buffer: each hidden layer in turn is widened while the whole still fits.
void FullSizeDetector(benchmark::State& state) {
  std::array<uint32_t, 3> hidden{1, 64, 64};
  std::vector<std::byte> buffer;
  size_t blob_size = 0;
  if (!Fits(hidden, buffer, blob_size)) return state.SkipWithError("no blob fits");
  for (uint32_t& width : hidden) {
    do ++width;
    while (Fits(hidden, buffer, blob_size));
    --width;
  }
  if (!Fits(hidden, buffer, blob_size)) return state.SkipWithError("the blob no longer fits");
  const std::vector<std::byte> blob = EightBitBlob(hidden).Encode();
  state.counters["blob_bytes"] = double(blob_size);
  state.counters["bytes_spare"] = double(keyword::kMaxBlobSize - BytesUsed(blob));
  state.counters["hidden_0"] = hidden[0];
  state.counters["hidden_1"] = hidden[1];
  state.counters["hidden_2"] = hidden[2];
  std::vector<std::byte> built = blob;
  built.resize(keyword::kMaxBlobSize);
  keyword::Detector detector;
  if (!detector.Build(built)) return state.SkipWithError("the blob does not build");

  const std::vector samples = rig::Tones(rig::kKeywordTones);
  for (auto _ : state) benchmark::DoNotOptimize(detector.nde_process(samples));
  state.counters["times_real_time"] = {samples.size() / 16'000.0,
                                       benchmark::Counter::kIsIterationInvariantRate};
  state.counters["target"] = kTarget;
}
BENCHMARK(FullSizeDetector);

}  // namespace
