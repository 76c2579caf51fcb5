// The allocator of the PCM assets' memory: a first-fit free list over one buffer, ordered by
// address, with a pool of 16 list nodes. Blocks are at least 128 bytes, in multiples of 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zizov/audio/core/check.h"

namespace audio {

class sPCMAssetMemoryManager {
 public:
  struct Block {
    std::byte* mMemoryAddress = nullptr;
    uint32_t mMemorySize = 0;
  };

  Status init(std::byte* buffer, uint32_t size);
  /// (null, 0) when nothing fits.
  Block allocate(uint32_t size);
  Status free(std::byte* address, uint32_t size);

  uint32_t size() const { return size_; }
  uint32_t freeBytes() const { return free_; }
  uint32_t usedBytes() const { return used_; }

 private:
  struct ListNode {
    std::byte* address;
    uint32_t size;
    ListNode* next;
  };
  static constexpr uint32_t kPoolNodes = 16;
  static constexpr uint32_t kMinimumBlock = 128;

  ListNode* TakeNode();
  void GiveNode(ListNode* node);

  uint32_t size_ = 0;
  uint32_t free_ = 0;
  uint32_t used_ = 0;
  ListNode pool_[kPoolNodes]{};
  ListNode* spare_ = nullptr;  ///< Unused pool nodes.
  ListNode* list_ = nullptr;   ///< Free blocks by address.
};

}  // namespace audio
