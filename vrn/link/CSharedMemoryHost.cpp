#include "vrn/link/CSharedMemoryHost.h"

#include "vrn/link/shared_heap.h"

namespace {

constexpr size_t kStackSize = 1024;

hal::Address Serve(const vrn::ChannelMessage& request) {
  if (request.address) {
    sm_free(request.address);
    return request.address;
  }
  // This host gives out no handles, so there is nothing to map.
  return request.length != 0 ? sm_malloc(request.length) : hal::Address();
}

}  // namespace

CSharedMemoryHost::CSharedMemoryHost(const char* name, CObject* parent, int priority,
                                     vrn::ChannelRef channel)
    : CObject(name, parent), channel_(channel) {
  instance = this;
  task_.Spawn<&CSharedMemoryHost::Task>(this, priority, kStackSize);
}

CSharedMemoryHost::~CSharedMemoryHost() {
  os::Signal(die_request_);
  task_.Join();
  instance = nullptr;
}

void CSharedMemoryHost::Task() {
  const os::OwnedSemaphore doorbell;
  const vrn::ChannelClient channel(channel_, doorbell);
  task_.ReportRunning();

  const os::Semaphore wait_list[] = {doorbell, die_request_, 0};
  while (os::WaitAny(wait_list) == doorbell) {
    while (const auto request = IOProcessorChannelReceive(channel)) {
      IOProcessorChannelSend(channel, {.address = Serve(*request)});
    }
  }
}
