/*
 * Copies packets into a fixed set of slots, without allocating, and finds a slot again by the
 * address of its bytes.
 */
#include "zizov/voicetrigger/service/PacketCopies.h"

#include <algorithm>

namespace voicetrigger {

std::span<const std::byte> PacketCopies::Copy(std::span<const std::byte> packet) {
  if (packet.size() > kCapacity) return {};
  const auto free = std::ranges::find(slots_, false, &Slot::taken);
  if (free == slots_.end()) return {};
  free->taken = true;
  std::ranges::copy(packet, free->bytes.begin());
  return std::span(free->bytes).first(packet.size());
}

void PacketCopies::Release(const std::byte* copy) {
  for (Slot& slot : slots_) {
    // Null matches no slot, so releasing a failed copy does nothing.
    if (slot.bytes.data() == copy) slot.taken = false;
  }
}

}  // namespace voicetrigger
