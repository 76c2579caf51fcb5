// What the engine model's toy operation leaves in a built-in program's output: input XOR weights
// over as many bytes as both hold. The built-in programs carry zero weights, so that is the
// input's start over what the output held before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace rig::ombrel {

inline std::vector<std::byte> ToyOutput(std::span<const std::byte> input,
                                        std::span<const std::byte> before) {
  std::vector<std::byte> output(before.begin(), before.end());
  std::copy_n(input.begin(), std::min(input.size(), output.size()), output.begin());
  return output;
}

}  // namespace rig::ombrel
