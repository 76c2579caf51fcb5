#include "vrn/link/ServiceTask.h"

#include <utility>

#include "vrn/core/CLogger.h"

namespace vrn {
namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/ServiceTask";
}

void ServiceTask::Launch(const char* name, int priority, size_t stack_size, void (*entry)(),
                         void* argument) {
  const os::OwnedSemaphore started;
  started_ = started;
  id_ = os::Spawn(name, priority, stack_size, entry, argument);
  VRN_ASSERT(id_ != 0);
  os::Wait(started);
  started_ = 0;
}

void ServiceTask::Join() { os::WaitUntilGone(std::exchange(id_, 0)); }

}  // namespace vrn
