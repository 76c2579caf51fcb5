#include "vrn/link/ChannelDirectory.h"

#include <algorithm>
#include <cstring>

#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"

namespace vrn {
namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/ChannelDirectory";
using Descriptor = wire::vrnIOPChannelDescriptor;
}  // namespace

void ChannelDirectory::Build(hal::Address table, size_t channel_count, ManagerFactory create) {
  const auto bytes = ResolveHostMemory(table, channel_count * sizeof(Descriptor));
  VRN_ASSERT(bytes && channel_count <= rows_.size());
  const std::span descriptors(base::View<Descriptor>(*bytes), channel_count);

  count_ = 0;
  for (size_t i = 0; i < channel_count; ++i) {
    const uint32_t group = descriptors[i].group;
    const auto in_group = [group](const Descriptor& earlier) { return earlier.group == group; };
    if (std::ranges::none_of(descriptors.first(i), in_group))
      BuildGroup(descriptors, group, create);
  }
}

void ChannelDirectory::BuildGroup(std::span<const Descriptor> table, uint32_t group,
                                  ManagerFactory create) {
  std::array<CChannelManager::chDescriptor, kChannelCount> channels{};
  const std::span<Row> rows = std::span(rows_).subspan(count_);
  size_t found = 0;
  for (const Descriptor& descriptor : table) {
    if (descriptor.group != group) continue;
    rows[found] = {.name = Name::From(descriptor.name), .index = static_cast<int>(found)};
    channels[found] = {rows[found].name, descriptor.type, hal::Address(descriptor.ring_address),
                       descriptor.slot_count};
    ++found;
  }
  const Managers managers = create(group, std::span(channels).first(found));
  for (Row& row : rows.first(found)) row.managers = managers;
  count_ += found;
}

const ChannelDirectory::Row* ChannelDirectory::Find(const char* name) const {
  for (const Row& row : std::span(rows_).first(count_)) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

void AdjustForHost(std::span<CChannelManager::chDescriptor> channels) {
  for (auto& channel : channels) channel.type = TypeAdjust(/*host=*/true, channel.type);
}

IOProcessorHooks UncachedChannelHooks(uint32_t& lock_context) {
  return {.allocate = _vrnCalloc,
          .free = _vrnFree,
          .lock = ChannelInterruptLock,
          .unlock = ChannelInterruptUnlock,
          .lock_context = &lock_context};
}

}  // namespace vrn
