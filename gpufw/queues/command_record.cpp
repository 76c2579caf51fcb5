#include "gpufw/queues/command_record.h"

#include "gpufw/access.h"

namespace gpufw {

std::optional<CommandRecord> CommandRecord::At(uint64_t address) {
  const auto head = HostBytes(address, 4);
  if (!head) return std::nullopt;
  const uint32_t kind = *base::Load<base::Le<uint32_t>>(*head);
  if (kind > static_cast<uint32_t>(wire::CommandType::kCompute)) return std::nullopt;
  const auto bytes = HostBytes(address, wire::kCommandLayouts[kind].size);
  if (!bytes) return std::nullopt;
  CommandRecord record;
  record.address_ = address;
  record.kind_ = kind;
  record.bytes_ = *bytes;
  return record;
}

uint64_t ChannelCommand(const wire::WorkChannel& channel, uint32_t index) {
  const auto* info = HostRecord<wire::GfxChannelInfo>(channel.info);
  if (info == nullptr || index >= base::ReadOnce(info->ring_size)) return 0;
  const auto slot = HostBytes(channel.ring + uint64_t{index} * 8, 8);
  return slot ? uint64_t{*base::Load<base::Le<uint64_t>>(*slot)} : 0;
}

}  // namespace gpufw
