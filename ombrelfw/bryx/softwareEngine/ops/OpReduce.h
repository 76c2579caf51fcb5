// The software engine's one kernel: a reduction along one axis that gives the position of each
// line's maximum (argmax), for signed and unsigned 8-bit, unsigned 32-bit and float elements.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/softwareEngine/CBryxTensor.h"
#include "ombrelfw/bryx/softwareEngine/ops/PhaseTimer.h"

namespace swe {

/// The parameters of a reduce operation.
struct ReduceParams {
  uint32_t numAxes;
  uint32_t axis;
};

/// What a reduce job hands its kernel: the parameters and tensor 0 (input) and 1 (output).
struct ReduceRequest {
  const ReduceParams* params;
  uint32_t numTensors;
  CBryxTensor tensors[2];
};

class OpReduce {
 public:
  /// 0; -1 for a request that breaks a rule, whose text goes to `refusal` when it is given.
  /// `timer`, when given, hears of each phase of the kernel.
  [[nodiscard]] static int Compute(const ReduceRequest& req, const char** refusal = nullptr,
                                   PhaseTimer* timer = nullptr);
};

/// Writes into each element of `output` the index along `axis` of the largest element of its line
/// of `input`. Ties keep the earliest; NaN never wins. -1 for tensors that do not fit the walk.
template <typename In, typename Out>
int ArgmaxOp(const CBryxTensor& input, CBryxTensor& output, uint32_t axis,
             const char** refusal = nullptr, PhaseTimer* timer = nullptr);

}  // namespace swe
