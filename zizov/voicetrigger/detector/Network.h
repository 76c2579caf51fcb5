// The keyword network: a chain of layers from a (spliced) feature vector to a log score for each
// acoustic unit.
#pragma once

#include <array>
#include <span>

#include "zizov/voicetrigger/detector/Layer.h"

namespace keyword {

class Network {
 public:
  [[nodiscard]] bool Build(std::span<const std::byte> block, WorkArea& area);
  void Reset();

  const NetworkHeader& header() const { return header_; }

  /// The scores are good until the next call.
  std::span<const float> Forward(std::span<const float> input);

 private:
  NetworkHeader header_{};
  std::span<Layer> layers_;
  /// The layers write into these in turn.
  std::array<std::array<float, kMaxLayerWidth>, 2> scratch_{};
};

}  // namespace keyword
