// The software engine's kernels by operation kind: 0 has none, 1 is the reduction.
#pragma once

#include <array>

#include "ombrelfw/bryx/softwareEngine/ops/OpReduce.h"

struct OpComputeKernelMap {
  using Kernel = int (*)(const swe::ReduceRequest& request, const char** refusal,
                         swe::PhaseTimer* timer);

  static constexpr std::array<Kernel, 2> kernels = {nullptr, &swe::OpReduce::Compute};
};
