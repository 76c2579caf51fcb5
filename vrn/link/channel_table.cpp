#include "vrn/link/channel_table.h"

#include <cstring>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/link/host_memory.h"
#include "vrn/link/shared_heap.h"

namespace wire = vrn::wire;
using vrn::kChannelCount;

namespace {

using Descriptor = wire::vrnIOPChannelDescriptor;
using enum wire::CChannelManagerType;

struct Channel {
  const char* name;
  wire::CChannelManagerType type;
  uint32_t group;
  uint32_t slot_count;

  constexpr uint32_t RingSize() const { return slot_count * sizeof(wire::vrnIOPMessageEntry); }
};

constexpr Channel kChannels[kChannelCount] = {
    {wire::kTerminalChannel, kOneWay, 0, 512},
    {wire::kCommandChannel, kResponder, 1, 8},
    {wire::kDebugChannel, kResponder, 1, 8},
    {wire::kBuffersToTargetChannel, kResponder, 2, 64},
    {wire::kBuffersToHostChannel, kInitiator, 3, 64},
    {wire::kSharedMallocChannel, kInitiator, 3, 8},
    {wire::kNotificationChannel, kInitiator, 3, 8},
};

constexpr uint32_t kDescriptorsSize = kChannelCount * sizeof(Descriptor);

constexpr uint32_t TableSize() {
  uint32_t size = kDescriptorsSize;
  for (const Channel& channel : kChannels) size += channel.RingSize();
  return size;
}
static_assert(TableSize() == 44'800);

}  // namespace

uint32_t ChannelTableSizeGet(uint32_t* count) {
  *count = kChannelCount;
  return TableSize() + wire::kChannelTableAlignment;
}

hal::Address ChannelTableAlloc(uint32_t size) { return sm_malloc(size); }

hal::Address ChannelTableCreate(hal::Address memory) {
  const hal::Address table(base::AlignUp(memory.value(), wire::kChannelTableAlignment));
  const auto bytes = vrn::ResolveHostMemory(table, TableSize());
  if (!bytes) return {};

  Descriptor* descriptor = base::View<Descriptor>(*bytes);
  hal::Address ring = table + kDescriptorsSize;
  for (const Channel& channel : kChannels) {
    std::strncpy(descriptor->name, channel.name, sizeof(descriptor->name));
    descriptor->type = channel.type;
    descriptor->group = channel.group;
    descriptor->slot_count = channel.slot_count;
    descriptor->ring_address = base::Low32(ring.value());
    ring += channel.RingSize();
    ++descriptor;
  }
  IOProcessorClean(bytes->data(), kDescriptorsSize);
  return table;
}

wire::CChannelManagerType TypeAdjust(bool host, wire::CChannelManagerType type) {
  if (!host || type > kOneWay) return type;
  return type == kResponder ? kInitiator : kResponder;
}
