// Acquisition and release of owned kernel objects.
#include "vrn/os/owned.h"

#include <algorithm>

#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"

namespace os {
namespace {

// Stops on an empty pool by asserting that each handle taken is not 0, and ties a kernel queue's
// lifetime to the heap block that holds its elements.
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CRTOSObjectPool";

/// Neither kernel has queues without room.
size_t AtLeastOne(size_t depth) { return std::max<size_t>(depth, 1); }

}  // namespace

OwnedHandle::OwnedHandle(intptr_t handle) : handle_(handle) { VRN_ASSERT(handle != 0); }

// A depth of 0 becomes 1 for both the block and the queue, so their sizes agree.
OwnedQueue::OwnedQueue(size_t element_size, size_t depth)
    : OwnedQueue(element_size, AtLeastOne(depth),
                 vrn::AllocateOrStop(AtLeastOne(depth), element_size)) {}

OwnedQueue::OwnedQueue(size_t element_size, size_t depth, void* storage)
    : OwnedHandle(AcquireQueue(element_size, depth, storage)), storage_(storage) {}

OwnedQueue::~OwnedQueue() {
  // The queue goes first because its elements live in the block.
  ReturnQueue(*this);
  vrn::Deallocate(storage_);
}

void WaitUntilGone(Task task) {
  while (IsAlive(task)) Sleep(1);
}

}  // namespace os
