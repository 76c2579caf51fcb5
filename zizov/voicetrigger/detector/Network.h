// The keyword network: a chain of layers from a (spliced) feature vector to a log score for each
// acoustic unit.
//
// Between layers the values pass through two vectors of the widest layer's size on the caller's
// stack, which the "voicetrigger" thread keeps small; a blob whose network would need more stack
// than kStackScratchBytes is refused.
#pragma once

#include <cstddef>
#include <span>

#include "zizov/voicetrigger/detector/Layer.h"

namespace keyword {

/// What Forward may take from the stack: the two vectors between layers and a layer's own.
inline constexpr size_t kStackScratchBytes = 3'584;

class Network {
 public:
  [[nodiscard]] bool Build(std::span<const std::byte> block, WorkArea& area);
  void Reset();

  const NetworkHeader& header() const { return header_; }

  /// `in` holds the network's inputs, `out` its outputs. Never inlined: its scratch would join the
  /// caller's frame and lie under the caller's other calls too.
  [[gnu::noinline]] void Forward(std::span<const float> in, std::span<float> out);

 private:
  bool FitsTheStack() const;

  NetworkHeader header_{};
  std::span<Layer> layers_;
  /// The widest of the input and of every layer's output.
  size_t scratch_width_ = 0;
};

}  // namespace keyword
