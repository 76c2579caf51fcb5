// The client table of the execution loop, and the client's registration.
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"

#include "vrn/core/CLogger.h"

namespace {
// Keeps a small table of clients, each with its job and priority counts and the callback through
// which its requests are answered. A COmbrelEngineClient registers itself in its constructor,
// sends requests and aborts under the id it received, and gives the id back in its destructor. The
// index pool decides which table entries are free, and both change together under clientMutex_.
// The loop must therefore exist before its first client, and a client must stay registered while
// requests of its own can still be answered.
constexpr char kLogSource[] = "./bryx/ombrelEngine/common/COmbrelEngineExeLoop";
// Equals the fixed length of clientInfo; a larger limit would let the pool hand out ids beyond the
// array.
constexpr size_t kMaxClients = 2;
}  // namespace

COmbrelEngineExeLoop::COmbrelEngineExeLoop(const char* name, CObject* parent, int priority,
                                           const Limits& limits)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0),
      limits_(limits),
      clientPool_(limits.maxClinetNbr) {
  VRN_ASSERT_TEXT(limits.maxPriorityNbr <= 8, "maxPriorityNbr <= 8");
  VRN_ASSERT_TEXT(limits.maxJobNbr <= 512, "maxJobNbr <= 512");
  VRN_ASSERT_TEXT(limits.maxClinetNbr <= kMaxClients, "maxClinetNbr <= 2");
  VRN_ASSERT_TEXT(limits.avgQueueDepth <= 32, "avgQueueDepth <= 32");
  VRN_ASSERT_TEXT(limits.maxUserRequest <= (8 * 32 * 2), "maxUserRequest <= (8 * 32 * 2)");
  VRN_ASSERT_TEXT(clientMutex_ != 0, "clientMutex != (VRNMUTEX)0");
}

COmbrelEngineExeLoop::~COmbrelEngineExeLoop() {
  // Clients destroyed after the loop find null here and skip their unregistration.
  if (mInstance == this) mInstance = nullptr;
}

uint32_t COmbrelEngineExeLoop::RegisterClient(uint32_t jobCount, uint32_t priorityCount,
                                              EngineCallback callback) {
  if (jobCount > limits_.maxJobNbr) {
    VRN_ERROR("jobCount(%d) should <= maxJobNbr(%d)\n", jobCount, limits_.maxJobNbr);
    VRN_ASSERT(0);
  }
  VRN_ASSERT_TEXT(priorityCount <= limits_.maxPriorityNbr, "priorityCount <= maxPriorityNbr");
  // Held from taking the index until the entry is filled, so that pool and table agree whenever
  // another task gets the lock.
  CScopedLock lock(clientMutex_);
  const size_t id = clientPool_.Get();
  if (id == CIndexPool::invalidIndex) {
    VRN_ERROR("exceed max client count %d\n", limits_.maxClinetNbr);
    VRN_ASSERT(0);
  }
  // An index that the pool holds as free has a cleared entry; UnregisterClient keeps this true.
  VRN_ASSERT(!clientInfo[id].valid);
  clientInfo[id] = {
      .valid = true, .jobCount = jobCount, .priorityCount = priorityCount, .callback = callback};
  return static_cast<uint32_t>(id);
}

void COmbrelEngineExeLoop::UnregisterClient(uint32_t userId) {
  CScopedLock lock(clientMutex_);
  VRN_ASSERT_TEXT(userId < limits_.maxClinetNbr, "userId < maxClinetNbr");
  VRN_ASSERT(clientInfo[userId].valid);
  // Cleared before the index goes back to the pool, since the next RegisterClient that gets this
  // index asserts that the entry is not valid.
  clientInfo[userId] = {};
  (void)clientPool_.Return(userId);
}

// Asserts on an id that is out of range or no longer registered, so a request's callback has to be
// fetched before its client goes away.
EngineCallback COmbrelEngineExeLoop::GetCBFunc(uint32_t userId) const {
  VRN_ASSERT_TEXT(userId < limits_.maxClinetNbr, "userId < maxClinetNbr");
  VRN_ASSERT(clientInfo[userId].valid);
  return clientInfo[userId].callback;
}

// The base class has no queue to put a request in. A derived loop has to override this and
// SendAbortRequest, or the first call asserts.
int COmbrelEngineExeLoop::SendHWRequest(uint32_t, const _sEngineRequest&, uint32_t, uint32_t) {
  VRN_ASSERT(0);
  return 0;
}

int COmbrelEngineExeLoop::SendAbortRequest(uint32_t, uint32_t) {
  VRN_ASSERT(0);
  return 0;
}

COmbrelEngineClient::COmbrelEngineClient(const char* name, CObject* parent, uint32_t jobCount,
                                         uint32_t priorityCount, EngineCallback callback)
    : CObject(name, parent) {
  VRN_ASSERT_TEXT(COmbrelEngineExeLoop::mInstance != nullptr, "mInstance");
  userId_ = COmbrelEngineExeLoop::mInstance->RegisterClient(jobCount, priorityCount, callback);
  // The same value as kNoClient.
  VRN_ASSERT_TEXT(userId_ != (uint32_t)(-1), "userId != (uint32_t)(-1)");
}

COmbrelEngineClient::~COmbrelEngineClient() {
  if (COmbrelEngineExeLoop::mInstance != nullptr)
    COmbrelEngineExeLoop::mInstance->UnregisterClient(userId_);
}

int COmbrelEngineClient::Request(const _sEngineRequest& request, uint32_t jobId,
                                 uint32_t priority) {
  // The loop's return value is dropped and the caller gets 1 regardless. What became of the
  // request is told through the registered callback.
  COmbrelEngineExeLoop::mInstance->SendHWRequest(userId_, request, jobId, priority);
  return 1;
}

int COmbrelEngineClient::RequestAbort(uint32_t jobId) {
  COmbrelEngineExeLoop::mInstance->SendAbortRequest(userId_, jobId);
  return 1;
}
