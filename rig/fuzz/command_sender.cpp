#include "rig/fuzz/command_sender.h"

#include <algorithm>

#include "vrn/wire/channel.h"

#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif

namespace rig {
namespace {

constexpr size_t kMutatedHead = 128;
constexpr std::string_view kStopped = "the image has stopped and waits for its power to go";

}  // namespace

CommandSender::CommandSender(VrnHost& host, uint32_t record_size, bool zero_argument)
    : host_(host), zero_argument_(zero_argument) {
  for (uint32_t& record : records_) record = host_.memory().Allocate(record_size);
}

void CommandSender::Send(Mutator& m, std::vector<std::byte> record, Bend bend) {
  if (bend == Bend::kRecord || bend == Bend::kRewrite) MutateHead(m, record);
  const uint32_t address = records_[next_++ % kRecords];
  host_.memory().WriteBytes(address, record);
  const auto size = static_cast<uint32_t>(record.size());
  Slot slot{address, size, size};
  if (bend == Bend::kSlot) slot = BentSlot(m, slot);
  host_.channel("IO").Send(slot);
  if (on_slot_) on_slot_(slot, false);
  if (bend != Bend::kRewrite) return;
  MutateHead(m, record);
  host_.board().After(host_.board().Jitter(30us), [this, address, slot, record] {
    host_.memory().WriteBytes(address, record);
    if (on_slot_) on_slot_(slot, true);
  });
}

Slot CommandSender::BentSlot(Mutator& m, Slot slot) const {
  switch (m.Below(3)) {
    case 0:
      // The two low bits of a slot's address are the ownership flags, which the host's channel
      // sets; a host that spoils them stalls its own ring.
      slot.address = static_cast<uint32_t>(m.MutateAddress(slot.address, slot.length)) &
                     ~vrn::wire::slot_flags::kAll;
      break;
    case 1:
      slot.length = static_cast<uint32_t>(m.MutateLength(slot.length));
      break;
    default:
      slot.argument = static_cast<uint32_t>(m.MutateLength(slot.argument));
      if (!zero_argument_) slot.argument = std::max<uint32_t>(slot.argument, 1);
  }
  return slot;
}

void CommandSender::MutateHead(Mutator& m, std::vector<std::byte>& record) {
  const size_t head = std::min(record.size(), kMutatedHead);
  std::vector<std::byte> bytes(record.begin(), record.begin() + static_cast<ptrdiff_t>(head));
  m.MutateBytes(bytes, head);
  bytes.resize(head);
  std::ranges::copy(bytes, record.begin());
  if (m.OneIn(8)) record.resize(m.Below(record.size() + 1));
}

std::optional<std::span<const std::byte>> ReadableHostBytes(HostMemory& memory, uint32_t address,
                                                            size_t length) {
  return ReadableHostBytes(memory, uint64_t{memory.base()} + memory.size(), address, length);
}

std::optional<std::span<const std::byte>> ReadableHostBytes(HostMemory& memory, uint64_t end,
                                                            uint32_t address, size_t length) {
  if (address < memory.base() || !base::Fits(address - memory.base(), length, end - memory.base()))
    return std::nullopt;
  const std::span<const std::byte> bytes = memory.Bytes(address, length);
#if __has_feature(address_sanitizer)
  if (__asan_region_is_poisoned(const_cast<std::byte*>(bytes.data()), bytes.size()) != nullptr)
    return std::nullopt;
#endif
  return bytes;
}

std::optional<std::string> PowerDownStop(std::string_view failure) {
  if (failure.find("CPlatformEnvironment::Shutdown()") != std::string_view::npos)
    return "powered down at the host's command";
  if (failure.find("CPlatformEnvironment::Suspend()") != std::string_view::npos)
    return "suspended at the host's command";
  if (failure.find(kStopped) != std::string_view::npos)
    return "powered down or suspended at the host's command";
  return std::nullopt;
}

void FailIfStopped(VrnHost& host) {
  if (host.stopped()) Fail("%.*s", static_cast<int>(kStopped.size()), kStopped.data());
}

}  // namespace rig
