// The blocks of host memory that one endpoint of the media bus shares with its peer: this side's
// own, which it allocates, and the peer's, which it maps. They turn the buffers of a message from
// addresses into (handle, offset) and back, and refuse any that does not lie inside its block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vrn/link/media_bus_types.h"

namespace vrn {

class BusBlocks {
 public:
  static constexpr size_t kSlots = 32;

  struct ShareMemInfoItem {
    bool Holds(uint64_t offset, uint64_t length) const;

    uint32_t handle;
    uint64_t size;
    hal::Address pBase;
    bool mapped;
    bool in_use;
    uint64_t refCount;  ///< Of a peer's block: buffers received and not yet sent back.
  };
  /// A buffer as it travels.
  struct Reference {
    uint32_t handle;
    uint64_t offset;
    uint64_t size;
  };

  /// With `mask_handles`, received handles are compared without wire::kBusPeerBlock.
  explicit BusBlocks(bool mask_handles);

  // This side's blocks.
  std::optional<uint32_t> FreeOwnSlot() const;
  /// False when the host refuses.
  [[nodiscard]] bool AllocateOwn(uint32_t slot, uint64_t size);
  /// Null for an empty slot.
  const ShareMemInfoItem* Own(uint32_t slot) const;
  void FreeOwn(uint32_t slot);

  // The peer's blocks.
  /// False without a free slot, and when the host refuses.
  [[nodiscard]] bool MapPeer(uint32_t handle);
  /// False when no such block is mapped. One that is still held keeps its slot.
  [[nodiscard]] bool UnmapPeer(uint32_t handle, uint64_t size);
  /// Unmaps and forgets those that nobody here holds.
  void DropUnheldPeers();
  std::span<const ShareMemInfoItem> peers() const { return peers_; }
  bool HasPeers() const;

  /// A received buffer, which is held from now on if it is the peer's.
  std::optional<BusBuffer> Resolve(const Reference& reference);
  /// A buffer to send, which is no longer held, even if it cannot be sent.
  std::optional<Reference> Describe(const BusBuffer& buffer);

 private:
  using Table = std::array<ShareMemInfoItem, kSlots>;

  static std::optional<uint32_t> FreeSlot(const Table& table);
  static void Unmap(ShareMemInfoItem& block);
  std::optional<uint32_t> Find(const Table& table, const Reference& reference) const;

  const uint32_t handle_mask_;
  Table own_{};
  Table peers_{};
};

}  // namespace vrn
