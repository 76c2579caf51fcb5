// The core capture filter's command processor. Every capture command of one rear camera ends here,
// on the task that serves the camera (its group wrapper's): codes 2-213 follow the direct table,
// whose rows run at once (core_direct_*.cpp) or pass the command on; the common processor copies
// the settings commands into pooled entries and runs them at once or, parked, at the next trigger
// (code 0), in posting order. An entry belongs to its queue until its handler has run and goes
// back to the pool exactly once; a command whose acknowledgement was held back and that is then
// dropped is acknowledged at once, so that no sender waits for a command that never runs.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "vrn/core/CLogger.h"

using q6isp::core_cmd::CommonHandler;
using q6isp::core_cmd::CommonRow;
using q6isp::core_cmd::DirectCall;
using q6isp::core_cmd::DirectRow;
using q6isp::core_cmd::Payload;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";

constexpr int kFirstDirectCode = 2;
constexpr int kLastDirectCode = 213;
constexpr int kStreamingModeSet = 16;
constexpr int kCapturePrepare = 166;

/// The deferred commands' token lies in the last bytes of the entry's payload copy.
constexpr size_t kTokenOffset = q6isp::core_cmd::kPayloadRoom - sizeof(vrn::CmdToken);

constexpr bool HoldsAcknowledgement(int code) {
  return code == kStreamingModeSet || code == kCapturePrepare;
}

void NothingToDo(void*, int, size_t, const void*) {}

vrn::CmdToken TokenOf(const void* payloadCopy) {
  vrn::CmdToken token;
  std::memcpy(&token, static_cast<const std::byte*>(payloadCopy) + kTokenOffset, sizeof(token));
  return token;
}

}  // namespace

// The common processor's handlers by code; a code without a row is unknown there.
CommonHandler CImageCaptureCore::CommonHandlerOf(int code) {
  static constexpr CommonRow kPlainRows[] = {
      {0, &NothingToDo},   // The trigger: its work is done before it is queued.
      {5, &NothingToDo},   // Capture set.
      {10, &NothingToDo},  // FocusPositionSet.
      {101, &NothingToDo}, {102, &NothingToDo},
      {119, &NothingToDo}, {164, &NothingToDo},  // QuadraFullResCaptureConfig.
      {167, &NothingToDo},                       // AFStatConfig.
  };
  if (code < 0 || code > q6isp::core_cmd::kLastCommonCode) return nullptr;
  for (const std::span<const CommonRow> family :
       {std::span<const CommonRow>(kPlainRows), SettingsRows(), ExposureRows()}) {
    for (const CommonRow& row : family) {
      if (row.code == code) return row.handler;
    }
  }
  return nullptr;
}

int CImageCaptureCore::CmdProcessor(int code, size_t length, size_t replyCapacity,
                                    void* arguments) {
  (void)replyCapacity;
  if (code == q6isp::core_cmd::kDebugFlagsCommand) {
    DebugFlagsRun(arguments);
    return 0;
  }
  if (code < kFirstDirectCode || code > kLastDirectCode) {
    return CmdProcessorCommon(code, length, replyCapacity, arguments);
  }
  const DirectRow* row = DirectRowOf(code);
  if (row == nullptr) return 0;  // Ignored: acknowledged without effect.
  DirectCall call{.code = code, .payload = Payload(arguments, length)};
  row->run(*this, call);
  return call.result;
}

int CImageCaptureCore::CmdProcessorCommon(int code, size_t length, size_t /*replyCapacity*/,
                                          void* arguments) {
  // Steps 1 to 3.
  const CommonHandler handler = CommonHandlerOf(code);
  sEntry* entry = commands_.Take(code, std::min(length, kTokenOffset), arguments, handler);
  if (entry == nullptr) {
    CLogger::Print("Error, no messages, dropping this command id=%zd \n",
                   static_cast<ptrdiff_t>(code));
    return -1;
  }
  if (handler == nullptr) {
    commands_.Return(entry);
    const Payload payload(arguments, length);
    VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Unknown command - ch %zu id %zu", static_cast<size_t>(payload.Channel()),
               static_cast<size_t>(code));
    return -1;
  }
  // Step 4: the trigger releases every parked command, in order.
  if (code == q6isp::core_cmd::kTriggerCode) {
    constexpr auto kDropped = [](void* filter, const sEntry& dropped) {
      static_cast<CImageCaptureCore*>(filter)->DroppedCommandAcknowledge(dropped);
    };
    (void)commands_.MovePendingToReady(kDropped, this);
  }
  // Step 5.
  if (HoldsAcknowledgement(code)) {
    const vrn::CmdToken token = CmdDeferringRequest();
    std::memcpy(entry->command.arguments + kTokenOffset, &token, sizeof(token));
  }
  // Step 6.
  const bool applyNow = Payload(arguments, length).ApplyNow();
  CMsgQueue* queue =
      applyNow || code == q6isp::core_cmd::kTriggerCode ? commands_.Ready() : commands_.Pending();
  if (queue->Put(entry) != 0) {
    DroppedCommandAcknowledge(*entry);
    commands_.Return(entry);
  } else {
    commands_.Queued(entry);
  }
  // Step 7.
  ExecutionQueueRun();
  return 0;
}

void CImageCaptureCore::ExecutionQueueRun() {
  while (sEntry* entry = commands_.Ready()->GetCmd()) {
    const sEntry::Command& command = entry->command;
    command.handler(this, command.kind, command.length, command.arguments);
    commands_.Return(entry);
  }
}

void CImageCaptureCore::DroppedCommandAcknowledge(const sEntry& entry) {
  if (!HoldsAcknowledgement(entry.command.kind)) return;
  QueuedCommandAcknowledge(entry.command.arguments);
}

void CImageCaptureCore::QueuedCommandAcknowledge(const void* payloadCopy) {
  const vrn::CmdToken token = TokenOf(payloadCopy);
  if (token) CmdAcknowledge(token);
}

void CImageCaptureCore::StreamingStartAcknowledge() {
  if (streamingStartToken_) CmdAcknowledge(std::exchange(streamingStartToken_, {}));
}

void CImageCaptureCore::WaitDeviceReadyAcknowledge() {
  if (waitDeviceReadyToken_) CmdAcknowledge(std::exchange(waitDeviceReadyToken_, {}));
}

const DirectRow* CImageCaptureCore::DirectRowOf(int code) {
  for (const std::span<const DirectRow> family :
       {StateRows(), SensorRows(), FocusRows(), StrobeRows(), ProjectorRows(), QueryRows(),
        ServiceRows()}) {
    for (const DirectRow& row : family) {
      if (row.code == code) return &row;
    }
  }
  return nullptr;
}
