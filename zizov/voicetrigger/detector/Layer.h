// One layer of the keyword network. Weights stay where they are in the blob; whatever is used as a
// size or an index is checked and copied when the layer is built.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/BlobReader.h"
#include "zizov/voicetrigger/detector/FrameSplicer.h"
#include "zizov/wire/keyword_blob.h"

namespace keyword {

class Layer {
 public:
  [[nodiscard]] bool Build(const LayerEntry& entry, uint32_t inputs, BlobReader data,
                           WorkArea& area);
  void Reset();

  uint32_t inputs() const { return inputs_; }
  uint32_t outputs() const { return outputs_; }
  /// The bytes of stack that Forward takes for its own vectors.
  size_t scratch_bytes() const;

  /// `in` and `out` have the layer's sizes and do not overlap; `scratch` holds scratch_bytes(),
  /// 4-byte aligned.
  void Forward(std::span<const float> in, std::span<float> out, std::span<std::byte> scratch);

 private:
  bool BuildAffine(uint32_t groups, BlobReader& data);
  bool BuildByteAffine(BlobReader& data);
  bool BuildElementWise(uint32_t values_each, BlobReader& data);
  bool BuildSplice(BlobReader& data, WorkArea& area);
  bool BuildGather(BlobReader& data, WorkArea& area);

  bool IsByteAffine() const;
  bool EndsInLogSoftmax() const;
  void Transform(std::span<const float> in, std::span<float> out, std::span<std::byte> scratch);
  void Affine(std::span<const float> in, std::span<float> out) const;
  void ByteAffine(std::span<const float> in, std::span<float> out,
                  std::span<std::byte> scratch) const;
  void Gather(std::span<const float> in, std::span<float> out) const;

  LayerKind kind_{};
  uint32_t inputs_ = 0;
  uint32_t outputs_ = 0;
  uint32_t groups_ = 1;
  float byte_scale_ = 0;
  std::span<const float> weights_;
  std::span<const float> biases_;
  std::span<const int8_t> byte_weights_;
  std::span<const int32_t> byte_biases_;
  std::span<GatherRun> runs_;
  FrameSplicer* splicer_ = nullptr;
};

}  // namespace keyword
