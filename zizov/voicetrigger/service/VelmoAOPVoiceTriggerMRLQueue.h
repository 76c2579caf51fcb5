// The queue between the audio thread and the detector: eight packets at most, and the
// "voicetrigger" thread that takes them one by one and hands them to the consumer.
//
// The thread runs on the image's reserved extension stack, so the detector's stack use is that of
// the real thread on every port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/core/queue.h"
#include "zizov/wire/status.h"

struct _mrl_thread;

namespace voicetrigger {

/// One audio packet, as the controller queues it.
struct VoiceTriggerQueueItem {
  uint64_t timestamp;
  uint64_t sample_time;
  const std::byte* packet;
  uint64_t packet_size;
};
static_assert(sizeof(VoiceTriggerQueueItem) == 32);

class VelmoAOPVoiceTriggerMRLQueue {
 public:
  using Callback = void (*)(void* user_data, const VoiceTriggerQueueItem& item);

  static constexpr uint32_t kDepth = 8;
  static constexpr uint32_t kStackSize = 6'144;
  static constexpr unsigned kPriority = 13;

  /// Built, and its thread started, on the first call.
  static VelmoAOPVoiceTriggerMRLQueue& Get();

  void setCallback(Callback callback, void* user_data);
  uint32_t stackSize() const { return kStackSize; }
  uint32_t priority() const { return kPriority; }
  /// Items waiting.
  uint32_t count() const { return MRL_queue_count(&queue_); }
  /// Never waits: kNoResources when full.
  [[nodiscard]] spu::Status tryAdd(const VoiceTriggerQueueItem& item);

 private:
  VelmoAOPVoiceTriggerMRLQueue();
  static void Consume(void* self);

  Callback callback_ = nullptr;
  void* user_data_ = nullptr;
  _mrl_queue queue_{};
  _mrl_thread* thread_ = nullptr;
};

}  // namespace voicetrigger
