#include "zizov/voicetrigger/detector/Network.h"

#include <algorithm>
#include <array>

#include "base/arithmetic.h"

namespace keyword {

bool Network::Build(std::span<const std::byte> block, WorkArea& area) {
  BlobReader reader(block);
  header_ = reader.Next<NetworkHeader>();
  reader.Array<std::byte>(base::AlignUp<uint64_t>(header_.name_length, sizeof(uint32_t)));
  const std::span table = reader.Array<LayerEntry>(header_.layers);
  if (table.empty() || !area.Take(layers_, table.size())) return false;

  uint32_t width = header_.inputs;
  scratch_width_ = width;
  for (size_t i = 0; i < table.size(); ++i) {
    const LayerEntry entry = table[i];
    const auto data = base::Slice(reader.rest(), entry.data_offset, entry.data_length);
    if (!data || !layers_[i].Build(entry, width, BlobReader(*data), area)) return false;
    width = entry.outputs;
    scratch_width_ = std::max<size_t>(scratch_width_, width);
  }
  return width == header_.outputs && FitsTheStack();
}

bool Network::FitsTheStack() const {
  const size_t between = layers_.size() > 1 ? 2 * scratch_width_ * sizeof(float) : 0;
  size_t own = 0;
  for (const Layer& layer : layers_) own = std::max(own, layer.scratch_bytes());
  return between <= kStackScratchBytes && own <= kStackScratchBytes - between;
}

void Network::Reset() {
  for (Layer& layer : layers_) layer.Reset();
}

/// The first layer reads `in`, the last writes `out`, and those between alternate between the two
/// stack vectors.
void Network::Forward(std::span<const float> in, std::span<float> out) {
  alignas(16) std::array<std::byte, kStackScratchBytes> stack;
  const size_t between = layers_.size() > 1 ? scratch_width_ : 0;
  float* const vectors = reinterpret_cast<float*>(stack.data());
  const std::span own = std::span(stack).subspan(2 * between * sizeof(float));

  std::span<const float> values = in.first(header_.inputs);
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& layer = layers_[i];
    const std::span results = i + 1 == layers_.size()
                                  ? out.first(layer.outputs())
                                  : std::span(vectors + (i % 2) * between, layer.outputs());
    layer.Forward(values, results, own);
    values = results;
  }
}

}  // namespace keyword
