#include "rig/hosts/keyword/keyword_blob.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "base/wire.h"

namespace rig {
namespace {

using Bytes = std::vector<std::byte>;

/// Answers where the bytes went.
uint32_t Append(Bytes& blob, std::span<const std::byte> bytes) {
  blob.insert(blob.end(), bytes.begin(), bytes.end());
  return blob.size() - bytes.size();
}

void AppendCount(Bytes& blob, uint32_t count) { Append(blob, base::BytesOf(count)); }

}  // namespace

Bytes KeywordBlob::EncodeNetwork() const {
  keyword::NetworkHeader header = network;
  header.layers = layers.size();
  header.outputs = layers.back().outputs;

  Bytes block, data;
  Append(block, base::BytesOf(header));
  for (const Layer& layer : layers) {
    const uint32_t length = layer.data.size();
    Append(block, base::BytesOf(keyword::LayerEntry{layer.kind, layer.outputs,
                                                    Append(data, layer.data), length}));
  }
  Append(block, data);
  return block;
}

Bytes KeywordBlob::Encode() const {
  Bytes blob(sizeof(keyword::BlobHeader));
  keyword::BlobHeader header{.parameters_offset = Append(blob, base::BytesOf(parameters)),
                             .front_end_offset = Append(blob, base::BytesOf(front_end)),
                             .normalisation_offset = Append(blob, base::BytesOf(normalisation))};
  header.network.offset = Append(blob, EncodeNetwork());
  header.models.offset = blob.size();
  AppendCount(blob, models.size());
  for (const auto& states : models) {
    AppendCount(blob, states.size());
    Append(blob, std::as_bytes(std::span(states)));
  }

  header.work_area.offset = blob.size();
  header.network.size = header.models.offset - header.network.offset;
  header.models.size = header.work_area.offset - header.models.offset;
  header.work_area.size = keyword::kMaxBlobSize - blob.size();
  std::ranges::copy(base::BytesOf(header), blob.begin());
  return blob;
}

KeywordBlob ToneKeywordBlob() {
  struct Listener {
    uint32_t channel;
    float least_log_energy;
  };
  constexpr Listener kListeners[] = {{5, 10.56f}, {11, 11.71f}, {17, 12.42f}};
  constexpr uint32_t kUnits = 4, kFillerUnit = 3;
  constexpr float kSteepness = 10, kHeard = 4, kNotHeard = -396;

  KeywordBlob blob;
  blob.parameters.threshold = 3;
  blob.parameters.refractory_seconds = 1;
  blob.front_end.filter_bank = true;
  blob.front_end.with_c0 = false;
  blob.network.inputs = blob.front_end.channels;
  blob.models = {{{0, 20}, {1, 20}, {2, 20}}, {{kFillerUnit, 1}}};

  // Each unit is on while its channel is loud; the filler scores 0 throughout.
  std::vector<float> weights(kUnits * blob.network.inputs), biases(kUnits),
      shifts_and_scales(2 * kUnits);
  for (uint32_t unit = 0; unit < std::size(kListeners); ++unit) {
    weights[unit * blob.network.inputs + kListeners[unit].channel] = kSteepness;
    biases[unit] = -kSteepness * kListeners[unit].least_log_energy;
    shifts_and_scales[2 * unit] = kNotHeard / (kHeard - kNotHeard);
    shifts_and_scales[2 * unit + 1] = kHeard - kNotHeard;
  }
  blob.AddLayer(keyword::LayerKind::kAffine, kUnits).Append(weights).Append(biases);
  blob.AddLayer(keyword::LayerKind::kClip, kUnits);
  blob.AddLayer(keyword::LayerKind::kShiftScale, kUnits).Append(shifts_and_scales);
  return blob;
}

std::vector<int16_t> Tones(std::span<const double> frequencies, uint64_t seed) {
  constexpr double kSampleRate = 16'000, kAmplitude = 8'000, kNoise = 30;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, kNoise);
  std::vector<int16_t> samples;
  for (const double frequency : frequencies) {
    for (size_t i = 0; i < kSamplesPerTone; ++i) {
      samples.push_back(
          std::lround(kAmplitude * std::sin(2 * std::numbers::pi * frequency * i / kSampleRate) +
                      noise(random)));
    }
  }
  return samples;
}

}  // namespace rig
