/*
 * Cuts blocks from the front of the first free node that is large enough and takes them back into
 * an address-ordered list. init must run first, as it builds the list and the node pool. No header
 * is kept in a block, so free relies on being given the address and the rounded size that allocate
 * returned.
 */
#include "zizov/audio/core/AssetMemoryManager.h"

namespace audio {

Status sPCMAssetMemoryManager::init(std::byte* buffer, uint32_t size) {
  AUDIO_REQUIRE_PTR(buffer, kBadArgument);
  AUDIO_REQUIRE(size != 0, kBadArgument);
  // Without this reset, a second init could link the pool nodes into a loop.
  spare_ = nullptr;
  for (ListNode& node : pool_) GiveNode(&node);
  size_ = size;
  free_ = size;
  used_ = 0;
  list_ = TakeNode();
  *list_ = {.address = buffer, .size = size, .next = nullptr};
  return kOk;
}

sPCMAssetMemoryManager::ListNode* sPCMAssetMemoryManager::TakeNode() {
  ListNode* node = spare_;
  if (node != nullptr) spare_ = node->next;
  return node;
}

void sPCMAssetMemoryManager::GiveNode(ListNode* node) {
  node->next = spare_;
  spare_ = node;
}

sPCMAssetMemoryManager::Block sPCMAssetMemoryManager::allocate(uint32_t size) {
  // A request for 130 bytes takes 132, and a request for 1 takes 128.
  const uint32_t wanted = size < kMinimumBlock ? kMinimumBlock : (size + 3) & ~3u;
  for (ListNode** link = &list_; *link != nullptr; link = &(*link)->next) {
    ListNode* node = *link;
    if (node->size < wanted) continue;
    const Block block{.mMemoryAddress = node->address, .mMemorySize = wanted};
    if (node->size == wanted) {
      *link = node->next;
      GiveNode(node);
    } else {
      node->address += wanted;
      node->size -= wanted;
    }
    free_ -= wanted;
    used_ += wanted;
    return block;
  }
  return {};
}

Status sPCMAssetMemoryManager::free(std::byte* address, uint32_t size) {
  AUDIO_REQUIRE_PTR(address, kBadArgument);
  AUDIO_REQUIRE(size != 0, kBadArgument);
  ListNode* previous = nullptr;
  ListNode** link = &list_;
  for (; *link != nullptr && (*link)->address <= address; link = &(*link)->next) {
    AUDIO_REQUIRE((*link)->address != address, kNotPermitted);
    previous = *link;
  }
  if (previous != nullptr) {
    AUDIO_REQUIRE(previous->address + previous->size <= address, kNotPermitted);
  }
  // Order matters: freeing bytes 128 to 255 and then 0 to 127 leaves two nodes of 128, and neither
  // can serve a request for 256.
  if (previous != nullptr && previous->address + previous->size == address) {
    previous->size += size;  // Blocks do not merge with the node that follows.
  } else {
    ListNode* node = TakeNode();
    AUDIO_REQUIRE_PTR(node, kNoMemory);
    *node = {.address = address, .size = size, .next = *link};
    *link = node;
  }
  free_ += size;
  used_ -= size;
  return kOk;
}

}  // namespace audio
