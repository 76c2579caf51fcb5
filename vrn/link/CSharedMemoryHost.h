// The host's side of "SHAREDMALLOC", for an image that plays its own host: a task that serves the
// requests from the shared-memory heap.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/os/owned.h"

class CSharedMemoryHost final : public CObject {
 public:
  /// `channel` is the host-side end. A client that polls must be less urgent than `priority`.
  CSharedMemoryHost(const char* name, CObject* parent, int priority, vrn::ChannelRef channel);
  ~CSharedMemoryHost() override;

  static inline CSharedMemoryHost* instance = nullptr;
  /// Where this processor sees CSharedMemory::simPhysicalBase.
  static inline uint64_t virtualBaseAddress = 0;

 private:
  void Task();

  const vrn::ChannelRef channel_;
  os::OwnedSemaphore die_request_;
  vrn::ServiceTask task_;
};
