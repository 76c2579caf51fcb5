// The host's side of the memory that it shares with the framework images: an allocator, and the
// blocks that images have asked for. Images that share one HostMemory can map each other's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "base/wire.h"
#include "rig/board/board.h"

namespace rig {

class HostMemory {
 public:
  static constexpr uint32_t kPageSize = 16 * 1024;

  /// Hands out `size` bytes from `base` on, which must be RAM of the board.
  HostMemory(Board& board, uint32_t base, uint32_t size);

  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }

  /// Whole pages, with whatever they held before; 0 when there is no room.
  uint32_t TryAllocate(uint64_t size);
  /// Fails the run when there is no room.
  uint32_t Allocate(uint64_t size);
  void Free(uint32_t address);

  std::span<std::byte> Bytes(uint32_t address, size_t length);
  template <typename T>
  T Read(uint32_t address) {
    return *base::Load<T>(Bytes(address, sizeof(T)));
  }
  template <typename T>
  void Write(uint32_t address, const T& record) {
    WriteBytes(address, base::BytesOf(record));
  }
  void WriteBytes(uint32_t address, std::span<const std::byte> bytes);

  /// Memory that is known by a handle. It lives until its owner and all who mapped it let go.
  struct Block {
    uint32_t handle;
    uint32_t address;
    uint32_t size;
    uint32_t tag_word;
    unsigned users;
  };
  std::optional<Block> CreateBlock(uint32_t size, uint32_t tag_word);
  std::optional<Block> MapBlock(uint32_t handle);
  /// Fails the run if no block starts at `address`.
  void ReleaseBlock(uint32_t address);
  /// By handle.
  const std::map<uint32_t, Block>& blocks() const { return blocks_; }

 private:
  Board& board_;
  const uint32_t base_;
  const uint32_t size_;
  std::map<uint32_t, uint32_t> allocations_;  ///< Address to size.
  std::map<uint32_t, Block> blocks_;
  uint32_t next_handle_ = 1;
};

}  // namespace rig
