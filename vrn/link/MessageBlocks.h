// The blocks of shared memory in which buffer messages travel to the host. A block is free, being
// filled, or with the host. They are allocated once; any task may take one.
#pragma once

#include <cstddef>

#include "hal/address.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/owned.h"
#include "vrn/wire/buffer_message.h"

namespace vrn {

class MessageBlocks {
 public:
  explicit MessageBlocks(size_t count);
  ~MessageBlocks();

  size_t size() const { return with_host_.size(); }
  /// The host can write to it at any time: never act on what is read from it.
  wire::BufferMessage& operator[](size_t block) { return messages_[block]; }

  bool HasFree() const { return free_.size() != 0; }
  /// Waits for a free block.
  [[nodiscard]] size_t Take() { return free_.Take(); }
  /// Frees a block that was not sent.
  void Discard(size_t block) { free_.Put(block); }
  /// Notes that the block goes to the host, and answers its address.
  hal::Address Lend(size_t block);
  /// Frees the block at `address`; false unless that is a block which is with the host.
  [[nodiscard]] bool Reclaim(hal::Address address);

 private:
  const hal::Address memory_;
  wire::BufferMessage* messages_;
  HeapArray<bool> with_host_;
  os::QueueOf<size_t> free_;
};

}  // namespace vrn
