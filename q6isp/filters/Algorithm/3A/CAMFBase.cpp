// Command posting and the queued-command path shared by the 3A filters.
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"

#include <algorithm>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace {
// Carries a 3A command from a caller to the filter's handler and brings the answer back. PostBytes
// wraps the payload in a command and waits; on the receiving side ClampChannel, RunOrQueue and
// Answer serve the derived filter's dispatch. A command that is not to run now is copied into the
// pending queue, which DataProcessor empties on a trigger. Both queues take their entries from one
// pool, so each entry must go back to it.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAMFBase";
constexpr uint64_t kChannelMask = 0x7FFFFFFF;
}  // namespace

CAMFBase::CAMFBase(const char* name, CObject* parent, int priority, size_t channels,
                   size_t inputPorts, size_t outputPorts, size_t pools)
    : CMultiFilter(name, parent, priority, channels, channels, inputPorts, outputPorts, 1, 1,
                   pools),
      commandPool(kCommandPoolEntries, kCommandEntrySize, 8),
      executionQueue(&commandPool, this, kCommandPoolEntries),
      pendingQueue(&commandPool, this, kCommandPoolEntries) {}

// Entries still waiting are returned to the pool without being run.
CAMFBase::~CAMFBase() {
  while (sEntry* entry = pendingQueue.Get(nullptr)) static_cast<void>(commandPool.Return(entry));
  while (sEntry* entry = executionQueue.Get(nullptr)) static_cast<void>(commandPool.Return(entry));
}

// The payload is both input and output. If the post itself fails it stays unchanged and the answer
// is kFailed; otherwise the handler side's bytes overwrite it and its status is returned.
int CAMFBase::PostBytes(int code, void* payload, size_t size, const vrn::CmdWait& wait) {
  VRN_ASSERT(size <= vrn::kCommandArgumentsSize);
  sCIOObjectCmd command(NextCommandSequence(), code, size);
  std::memcpy(command.arguments, payload, size);
  const int sent = Cmd(&command, wait);
  if (sent != 0) return kFailed;
  std::memcpy(payload, command.arguments, size);
  return static_cast<const s3ACmdHead*>(payload)->status;
}

int CAMFBase::Reset(size_t channel, bool now) { return PostNone(kAMFReset, channel, now); }

int CAMFBase::UpdateSuspend(size_t channel, bool now) {
  return PostNone(kAMFUpdateSuspend, channel, now);
}

int CAMFBase::UpdateResume(size_t channel, bool now) {
  return PostNone(kAMFUpdateResume, channel, now);
}

int CAMFBase::PropertyWrite(size_t channel, uint32_t property, uint32_t value, int timeout) {
  s3ACmd<sAMFPropertyArgs> command{.head = {}, .args = {.property = property, .value = value}};
  return Post(kAMFPropertyWrite, channel, true, command, timeout);
}

int CAMFBase::PropertyRead(size_t channel, uint32_t property, uint32_t* value) {
  sAMFPropertyArgs args{.property = property, .value = 0};
  const int status = PostArgs(kAMFPropertyRead, channel, true, args);
  // The caller's value is written only on success, so a failed read leaves it as it was.
  if (status == 0 && value != nullptr) *value = args.value;
  return status;
}

int CAMFBase::ProcessFreqSet(size_t channel, uint16_t frequency, bool now) {
  sAMFProcessFreqArgs args{.frequency = frequency};
  return PostArgs(kAMFProcessFreqSet, channel, now, args);
}

void CAMFBase::ChannelStarted(size_t channel) { CMultiFilter::ChannelStarted(channel); }

void CAMFBase::ChannelStopped(size_t channel) { CMultiFilter::ChannelStopped(channel); }

size_t CAMFBase::ClampChannel(s3ACmdHead& head, size_t channelCount) {
  const size_t last = channelCount == 0 ? 0 : channelCount - 1;
  // With 6 channels, 0x80000002 loses its top bit and becomes 2, while 9 becomes 5. The result
  // goes back into the head, so a queued copy carries it too.
  const size_t channel = std::min<uint64_t>(head.channel & kChannelMask, last);
  head.channel = channel;
  return channel;
}

int CAMFBase::Answer(void* payload, size_t length, int status) {
  // A payload too short for a head is not written; the status still reaches the direct caller.
  if (payload != nullptr && length >= sizeof(s3ACmdHead)) {
    static_cast<s3ACmdHead*>(payload)->status = status;
  }
  return status;
}

int CAMFBase::RunOrQueue(int code, size_t size, size_t copySize, void* payload,
                         CmdHandler handler) {
  auto& head = *static_cast<s3ACmdHead*>(payload);
  if (head.now != 0) {
    handler(*this, code, payload);
    return 0;
  }
  // Nothing on this image posts the trigger yet, so a queued command waits until one does.
  if (!queuedCommandNoted) {
    // Logged once for each filter object, so repeated queuing does not flood the log.
    queuedCommandNoted = true;
    CLogger::Log("%s: command (%d) queued until the next trigger\n", NameGet(), code);
  }
  // The larger of the two sizes is copied, capped at the argument area of a command: 20 and 24
  // give 24.
  const size_t bytes = std::min(std::max(size, copySize), vrn::kCommandArgumentsSize);
  if (pendingQueue.Put(code, bytes, payload, &RunQueued) != 0) {
    VRN_ERROR("%s: no command entry left, command (%d) dropped\n", NameGet(), code);
    return kFailed;
  }
  // For a queued command 0 means accepted, not yet carried out.
  return 0;
}

void CAMFBase::RunQueued(void* owner, int code, size_t, const void* payload) {
  auto& filter = *static_cast<CAMFBase*>(owner);
  // A code without a handler is passed over silently.
  if (CmdHandler handler = filter.HandlerFor(code)) {
    // The entry's copy belongs to the filter until it returns to the pool.
    handler(filter, code, const_cast<void*>(payload));
  }
}

void CAMFBase::DataProcessor(size_t, std::span<std::byte> payload) {
  if (!IsTrigger(payload)) return;
  // All waiting entries move over before any of them runs, so a command that a handler queues
  // waits for the next trigger.
  while (sEntry* entry = pendingQueue.GetCmd()) {
    if (executionQueue.Put(entry) != 0) static_cast<void>(commandPool.Return(entry));
  }
  executionQueue.ProcessCmd();
}
