// The host's side of the keyword detector: writing its blob, and a synthetic keyword. No trained
// network comes with the firmware, so the keyword is three tones that a hand-set network tells
// apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zizov/wire/keyword_blob.h"

namespace rig {

struct KeywordBlob {
  struct Layer {
    keyword::LayerKind kind;
    uint32_t outputs;
    std::vector<std::byte> data;

    template <typename T>
    Layer& Append(const std::vector<T>& values) {
      const std::span bytes = std::as_bytes(std::span(values));
      data.insert(data.end(), bytes.begin(), bytes.end());
      return *this;
    }
  };

  Layer& AddLayer(keyword::LayerKind kind, uint32_t outputs) {
    return layers.emplace_back(kind, outputs);
  }

  /// Without the work area, which takes the rest of the detector's buffer.
  std::vector<std::byte> Encode() const;
  std::vector<std::byte> EncodeNetwork() const;

  keyword::Parameters parameters{
      .sample_rate = 16'000, .filler_model = 1, .filler_dwell_seconds = 10};
  keyword::FrontEndBlock front_end;
  keyword::NormalisationBlock normalisation{};
  /// The counts of outputs and layers follow from `layers`.
  keyword::NetworkHeader network{};
  std::vector<Layer> layers;
  std::vector<std::vector<keyword::ModelState>> models;
};

/// The synthetic keyword: these frequencies in Hz, one after the other.
inline constexpr double kKeywordTones[] = {500, 1'500, 3'000};
inline constexpr size_t kSamplesPerTone = 3'200;

KeywordBlob ToneKeywordBlob();

/// At 16 kHz: each tone for kSamplesPerTone, in faint noise. A frequency of 0 is only the noise.
std::vector<int16_t> Tones(std::span<const double> frequencies, uint64_t seed = 1);

}  // namespace rig
