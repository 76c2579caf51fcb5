#include "zizov/voicetrigger/service/VelmoAOPVoiceTriggerMRLQueue.h"

#include <atomic>

#include "kernel/abort.h"
#include "kernel/arch/context.h"
#include "kernel/core/thread.h"

namespace voicetrigger {

VelmoAOPVoiceTriggerMRLQueue& VelmoAOPVoiceTriggerMRLQueue::Get() {
  static VelmoAOPVoiceTriggerMRLQueue queue;
  return queue;
}

VelmoAOPVoiceTriggerMRLQueue::VelmoAOPVoiceTriggerMRLQueue() {
  const MRL_status status = MRL_queue_init(&queue_, kDepth, sizeof(VoiceTriggerQueueItem));
  if (status != MRL_ST_OK)
    MRL_abort("VelmoAOPVoiceTriggerMRLQueue::ctor() failed to create MRL_queue, status: 0x%x",
              static_cast<unsigned>(status));
  const std::span stack = kernel::arch::ExtraStack().first(kStackSize);
  thread_ = MRL_thread_create("voicetrigger", Consume, this, stack.data(), stack.size(), kPriority);
  if (thread_ == nullptr) {
    MRL_queue_destroy(&queue_);
    MRL_abort("VelmoAOPVoiceTriggerMRLQueue::ctor() failed to create MRL_thread");
  }
}

void VelmoAOPVoiceTriggerMRLQueue::setCallback(Callback callback, void* user_data) {
  user_data_ = user_data;
  std::atomic_signal_fence(std::memory_order_release);
  callback_ = callback;
}

spu::Status VelmoAOPVoiceTriggerMRLQueue::tryAdd(const VoiceTriggerQueueItem& item) {
  return MRL_queue_try_add(&queue_, &item) == MRL_ST_OK ? spu::kOk : spu::kNoResources;
}

void VelmoAOPVoiceTriggerMRLQueue::Consume(void* self) {
  auto& queue = *static_cast<VelmoAOPVoiceTriggerMRLQueue*>(self);
  for (;;) {
    VoiceTriggerQueueItem item;
    if (MRL_queue_remove(&queue.queue_, &item) != MRL_ST_OK) continue;
    if (queue.callback_ != nullptr) queue.callback_(queue.user_data_, item);
  }
}

}  // namespace voicetrigger
