// One layer of the keyword network. Weights stay where they are in the blob; whatever is used as a
// size or an index is checked and copied when the layer is built.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/BlobReader.h"
#include "zizov/voicetrigger/detector/FrameSplicer.h"
#include "zizov/wire/keyword_blob.h"

namespace keyword {

/// The most inputs or outputs that a layer may have.
inline constexpr size_t kMaxLayerWidth = 704;

class Layer {
 public:
  [[nodiscard]] bool Build(const LayerEntry& entry, uint32_t inputs, BlobReader data,
                           WorkArea& area);
  void Reset();

  uint32_t outputs() const { return outputs_; }
  /// `in` and `out` have the layer's sizes, and do not overlap.
  void Forward(std::span<const float> in, std::span<float> out);

 private:
  bool BuildAffine(uint32_t inputs, uint32_t groups, BlobReader& data);
  void BuildByteAffine(uint32_t inputs, BlobReader& data);
  bool BuildElementWise(uint32_t inputs, uint32_t values_each, BlobReader& data);
  bool BuildSplice(uint32_t inputs, BlobReader& data, WorkArea& area);
  bool BuildGather(uint32_t inputs, BlobReader& data, WorkArea& area);

  void Transform(std::span<const float> in, std::span<float> out);
  void Affine(std::span<const float> in, std::span<float> out) const;
  void ByteAffine(std::span<const float> in, std::span<float> out) const;
  void Gather(std::span<const float> in, std::span<float> out) const;

  LayerKind kind_{};
  uint32_t outputs_ = 0;
  float byte_scale_ = 0;
  std::span<const float> weights_;
  std::span<const float> biases_;
  std::span<const int8_t> byte_weights_;
  std::span<const int32_t> byte_biases_;
  std::span<GatherRun> runs_;
  FrameSplicer* splicer_ = nullptr;
};

}  // namespace keyword
