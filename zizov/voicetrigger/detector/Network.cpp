#include "zizov/voicetrigger/detector/Network.h"

#include "base/arithmetic.h"

namespace keyword {

bool Network::Build(std::span<const std::byte> block, WorkArea& area) {
  BlobReader reader(block);
  header_ = reader.Next<NetworkHeader>();
  reader.Array<std::byte>(base::AlignUp<uint64_t>(header_.name_length, sizeof(uint32_t)));
  const std::span table = reader.Array<LayerEntry>(header_.layers);
  if (table.empty() || !area.Take(layers_, table.size())) return false;

  uint32_t width = header_.inputs;
  for (size_t i = 0; i < table.size(); ++i) {
    const LayerEntry entry = table[i];
    const auto data = base::Slice(reader.rest(), entry.data_offset, entry.data_length);
    if (!data || !layers_[i].Build(entry, width, BlobReader(*data), area)) return false;
    width = entry.outputs;
  }
  return width == header_.outputs;
}

void Network::Reset() {
  for (Layer& layer : layers_) layer.Reset();
}

std::span<const float> Network::Forward(std::span<const float> input) {
  std::span<const float> values = input.first(header_.inputs);
  for (size_t i = 0; i < layers_.size(); ++i) {
    const std::span results = std::span(scratch_[i % 2]).first(layers_[i].outputs());
    layers_[i].Forward(values, results);
    values = results;
  }
  return values;
}

}  // namespace keyword
