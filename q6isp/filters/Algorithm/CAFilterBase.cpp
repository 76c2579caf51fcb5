// The algorithm-filter command protocol: posting setters, the deferred queue and the trigger.
#include "q6isp/filters/Algorithm/CAFilterBase.h"

#include <algorithm>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/Algorithm/CAFilterBase";
}  // namespace

// Each queue is sized for all the pool's records, so either one can hold every waiting command.
// They receive the pool's address, so the pool has to be declared before them.
CAFilterBase::CAFilterBase(const char* name, CObject* parent, int priority, size_t inputs,
                           size_t outputs, size_t pools)
    : CFilter(name, parent, priority, inputs, outputs, pools),
      commandPool(kCommandRecords, kCommandRecordSize, 1),
      executionQueue(&commandPool, this, kCommandRecords),
      pendingQueue(&commandPool, this, kCommandRecords) {}

CAFilterBase::~CAFilterBase() {
  // The pending queue goes first, then the execution queue; the pool takes their records back.
  while (sEntry* entry = pendingQueue.Get(nullptr)) static_cast<void>(commandPool.Return(entry));
  while (sEntry* entry = executionQueue.Get(nullptr)) static_cast<void>(commandPool.Return(entry));
}

// The arguments travel in a local command object, and the caller's payload changes only when a
// waited command succeeds. Without a wait there is no answer to copy, and after a failure the
// payload keeps what the caller put in.
int CAFilterBase::PostCommand(int code, void* payload, size_t size, os::Timeout timeout) {
  VRN_ASSERT(size <= vrn::kCommandArgumentsSize);
  sCIOObjectCmd command(NextCommandSequence(), code, size);
  std::memcpy(command.arguments, payload, size);
  const int result = Cmd(&command, timeout);
  if (result == 0 && timeout != os::kNoWait) std::memcpy(payload, command.arguments, size);
  return result;
}

int CAFilterBase::Reset(bool bImmediate) {
  sAFCmdFlag payload{.bImmediate = bImmediate};
  return Post(kAFCmdReset, payload);
}

int CAFilterBase::UpdateSuspend(bool bImmediate) {
  sAFCmdFlag payload{.bImmediate = bImmediate};
  return Post(kAFCmdUpdateSuspend, payload);
}

int CAFilterBase::UpdateResume(bool bImmediate) {
  sAFCmdFlag payload{.bImmediate = bImmediate};
  return Post(kAFCmdUpdateResume, payload);
}

int CAFilterBase::PropertyWrite(unsigned int id, unsigned int value, int wait) {
  sAFCmdProperty payload{.bImmediate = 1, .pad = {}, .id = id, .value = value};
  return Post(kAFCmdPropertyWrite, payload, wait);
}

int CAFilterBase::PropertyRead(unsigned int id, unsigned int* value) {
  // Runs at once because the answer is written into the payload the handler sees. A deferred
  // command works on a queued copy, and its answer would not come back.
  sAFCmdProperty payload{.bImmediate = 1, .pad = {}, .id = id, .value = 0};
  const int result = Post(kAFCmdPropertyRead, payload);
  if (result == 0 && value != nullptr) *value = payload.value;
  return result;
}

int CAFilterBase::ProcessFreqSet(unsigned short frequency, bool bImmediate) {
  sAFCmdProcessFreq payload{.bImmediate = bImmediate, .pad = 0, .frequency = frequency};
  return Post(kAFCmdProcessFreqSet, payload);
}

// The payload's first byte decides. An immediate handler gets the original payload and can answer
// in place; a deferred one gets a copy of at most kQueuedPayloadSize bytes. A command whose first
// member is not the flag must not come through here.
int CAFilterBase::RunOrDefer(int code, size_t size1, size_t size2, void* payload, Handler handler) {
  const size_t size = std::max(size1, size2);
  if (static_cast<const uint8_t*>(payload)[0] != 0) {
    handler(this, code, size, payload);
    return 0;
  }
  const size_t copied = std::min(size, kQueuedPayloadSize);
  // Both queues count because they draw on the same records: 10 executing and 6 pending already
  // make 16, and the new command is dropped without trying Put.
  if (executionQueue.CountGet() + pendingQueue.CountGet() >= kCommandRecords ||
      pendingQueue.Put(code, copied, payload, handler) != 0) {
    // The poster still gets 0; the command is lost, but not silently.
    VRN_ERROR("%s: %zu commands wait already, command %d dropped\n", NameGet(),
              pendingQueue.CountGet(), code);
  }
  return 0;
}

void CAFilterBase::DataProcessor(size_t, std::span<std::byte> payload) {
  if (!IsTrigger(payload)) return;
  // Empties the pending queue before anything runs. A command deferred while ProcessCmd is running
  // therefore waits for the next trigger and does not join this batch.
  while (sEntry* entry = pendingQueue.GetCmd()) {
    // A record that the execution queue refuses goes back to the pool; otherwise the pool would
    // have one record fewer from then on.
    if (executionQueue.Put(entry) != 0) static_cast<void>(commandPool.Return(entry));
  }
  executionQueue.ProcessCmd();
}

int CAFilterBase::Info() const {
  const int length = CIOObject::Info();
  // Returns the combined length, so that derived classes can add their own lines in the same way.
  return length + InfoPrint("  bUpdateSuspended: %s\n", bUpdateSuspended != 0 ? "YES" : "NO");
}
