// The core capture filter's common command processor over the pool and queues (see header).
#include "q6isp/filters/IC/core_common_queue.h"

#include <algorithm>
#include <cstring>

namespace q6isp::core_cmd {
namespace {

/// The held acknowledgement's token lies in the last bytes of the entry's payload copy; no queued
/// command's payload reaches them.
constexpr size_t kTokenOffset = kPayloadRoom - sizeof(vrn::CmdToken);

struct Dropping {
  CommandAcknowledger& acknowledger;
};

void DroppedAcknowledge(void* context, const sEntry& entry) {
  if (!HoldsAcknowledgement(entry.command.kind)) return;
  CommonCommandQueue::Acknowledge(entry.command.arguments,
                                  static_cast<Dropping*>(context)->acknowledger);
}

}  // namespace

CommonCommandQueue::eResult CommonCommandQueue::Submit(int code, size_t length, const void* payload,
                                                       CommonHandler handler,
                                                       CommandAcknowledger& acknowledger) {
  // Steps 1 to 3.
  sEntry* entry = queues_.Take(code, std::min(length, kTokenOffset), payload, handler);
  if (entry == nullptr) return eResult::kNoEntry;
  if (handler == nullptr) {
    queues_.Return(entry);
    return eResult::kUnknown;
  }
  Dropping dropping{acknowledger};
  // Step 4: the trigger moves every parked entry and runs them; its own handler does nothing, so
  // its entry goes straight back.
  if (code == kTriggerCode) {
    (void)queues_.MovePendingToReady(&DroppedAcknowledge, &dropping);
    queues_.Return(entry);
    Run();
    return eResult::kTaken;
  }
  // Step 5.
  if (HoldsAcknowledgement(code)) {
    const vrn::CmdToken token = acknowledger.Defer();
    std::memcpy(entry->command.arguments + kTokenOffset, &token, sizeof(token));
  }
  // Step 6.
  const bool applyNow = Payload(const_cast<void*>(payload), length).ApplyNow();
  CMsgQueue* queue = applyNow ? queues_.Ready() : queues_.Pending();
  eResult result = eResult::kTaken;
  if (queue->Put(entry) != 0) {
    DroppedAcknowledge(&dropping, *entry);
    queues_.Return(entry);
    result = eResult::kDropped;
  } else {
    queues_.Queued(entry);
  }
  // Step 7.
  Run();
  return result;
}

void CommonCommandQueue::Run() {
  while (sEntry* entry = queues_.Ready()->GetCmd()) {
    const sEntry::Command& command = entry->command;
    command.handler(owner_, command.kind, command.length, command.arguments);
    queues_.Return(entry);
  }
}

void CommonCommandQueue::Acknowledge(const void* payloadCopy, CommandAcknowledger& acknowledger) {
  vrn::CmdToken token;
  std::memcpy(&token, static_cast<const std::byte*>(payloadCopy) + kTokenOffset, sizeof(token));
  if (token) acknowledger.Acknowledge(token);
}

size_t CommonCommandQueue::FreeEntries() const { return queues_.Pool()->AvailableGet(); }
size_t CommonCommandQueue::Parked() const { return queues_.Pending()->CountGet(); }

}  // namespace q6isp::core_cmd
