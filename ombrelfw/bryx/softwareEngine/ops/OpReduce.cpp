#include "ombrelfw/bryx/softwareEngine/ops/OpReduce.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace swe {
namespace {

int Refuse(const char** refusal, const char* rule) {
  if (refusal != nullptr) *refusal = rule;
  return -1;
}

template <typename T>
T ElementAt(const CBryxTensor& tensor, uint64_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::byte*>(tensor.data) + offset, sizeof value);
  return value;
}

template <typename T>
bool IsCandidate(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return !std::isnan(value);
  } else {
    (void)value;
    return true;
  }
}

/// The index of the largest element of the line of `length` elements from `offset`. The running
/// maximum starts at the first element that can be compared (every one but NaN), so a line of
/// negative values still has its maximum found.
template <typename In>
uint32_t ArgmaxOfLine(const CBryxTensor& input, uint64_t offset, uint32_t length, uint32_t step) {
  uint32_t index = 0;
  uint32_t i = 0;
  while (i < length && !IsCandidate(ElementAt<In>(input, offset + uint64_t{i} * step))) ++i;
  if (i == length) return 0;
  In best = ElementAt<In>(input, offset + uint64_t{i} * step);
  index = i;
  for (++i; i < length; ++i) {
    const In value = ElementAt<In>(input, offset + uint64_t{i} * step);
    if (value > best) {
      best = value;
      index = i;
    }
  }
  return index;
}

/// Moves `position` to the next element of `output`, dimension 0 fastest; false after the last.
bool Advance(const CBryxTensor& output, uint32_t (&position)[CBryxTensor::kMaxDims]) {
  for (uint32_t d = 0; d < output.rank; ++d) {
    if (++position[d] < output.dims[d]) return true;
    position[d] = 0;
  }
  return false;
}

uint64_t OffsetOf(const CBryxTensor& tensor, const uint32_t (&position)[CBryxTensor::kMaxDims]) {
  uint64_t offset = 0;
  for (uint32_t d = 0; d < tensor.rank; ++d) offset += uint64_t{position[d]} * tensor.strides[d];
  return offset;
}

}  // namespace

template <typename In, typename Out>
int ArgmaxOp(const CBryxTensor& input, CBryxTensor& output, uint32_t axis, const char** refusal,
             PhaseTimer* timer) {
  const TimedPhase whole(timer, kAmaxStart);
  if (axis >= CBryxTensor::kMaxDims || input.rank > CBryxTensor::kMaxDims ||
      output.rank > CBryxTensor::kMaxDims)
    return Refuse(refusal, "i < (16)");
  if (axis >= output.rank) return Refuse(refusal, "axes < outputDim");
  const uint32_t length = input.dims[axis], step = input.strides[axis];
  if (sizeof(In) == 4 && step % 4 != 0)
    return Refuse(refusal, "reduce stride not a multiple of base type size");
  for (uint32_t d = 0; d < output.rank; ++d) {
    if (output.dims[d] == 0) return 0;
  }
  const TimedPhase walk(timer, kAmaxOutloop);
  uint32_t position[CBryxTensor::kMaxDims] = {};
  do {
    uint32_t line[CBryxTensor::kMaxDims];
    std::memcpy(line, position, sizeof line);
    line[axis] = 0;
    uint32_t index = 0;
    {
      const TimedPhase scan(timer, kAmaxInnerloop);
      index = ArgmaxOfLine<In>(input, OffsetOf(input, line), length, step);
    }
    const Out result = static_cast<Out>(index);
    std::memcpy(static_cast<std::byte*>(output.data) + OffsetOf(output, position), &result,
                sizeof result);
  } while (Advance(output, position));
  return 0;
}

template int ArgmaxOp<int8_t, uint32_t>(const CBryxTensor&, CBryxTensor&, uint32_t, const char**,
                                        PhaseTimer*);
template int ArgmaxOp<uint8_t, uint32_t>(const CBryxTensor&, CBryxTensor&, uint32_t, const char**,
                                         PhaseTimer*);
template int ArgmaxOp<uint32_t, uint32_t>(const CBryxTensor&, CBryxTensor&, uint32_t, const char**,
                                          PhaseTimer*);
template int ArgmaxOp<float, float>(const CBryxTensor&, CBryxTensor&, uint32_t, const char**,
                                    PhaseTimer*);

int OpReduce::Compute(const ReduceRequest& req, const char** refusal, PhaseTimer* timer) {
  if (req.numTensors != 2) return Refuse(refusal, "req.numTensors == 2");
  if (req.params == nullptr || req.params->numAxes != 1)
    return Refuse(refusal, "Reduce operaation only on 1 axes");
  const CBryxTensor& input = req.tensors[0];
  CBryxTensor output = req.tensors[1];
  const uint32_t axis = req.params->axis;
  if (axis >= input.rank) return Refuse(refusal, "Invalid axes");
  if (input.rank != output.rank) return Refuse(refusal, "input/output dimension should be equal");
  using T = CBryxTensor;
  if (input.type == T::kInt8 && output.type == T::kUInt32)
    return ArgmaxOp<int8_t, uint32_t>(input, output, axis, refusal, timer);
  if (input.type == T::kUInt8 && output.type == T::kUInt32)
    return ArgmaxOp<uint8_t, uint32_t>(input, output, axis, refusal, timer);
  if (input.type == T::kUInt32 && output.type == T::kUInt32)
    return ArgmaxOp<uint32_t, uint32_t>(input, output, axis, refusal, timer);
  if (input.type == T::kFloat32 && output.type == T::kFloat32)
    return ArgmaxOp<float, float>(input, output, axis, refusal, timer);
  return Refuse(refusal, "unsuppoorted reduce data types");
}

}  // namespace swe
