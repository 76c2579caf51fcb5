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
#include "q6isp/filters/IC/core_common_queue.h"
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

void NothingToDo(void*, int, size_t, const void*) {}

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

/// The framework's deferral and acknowledgement, for the common processor.
class CImageCaptureCore::FilterAcknowledger final : public q6isp::core_cmd::CommandAcknowledger {
 public:
  explicit FilterAcknowledger(CImageCaptureCore& filter) : filter_(filter) {}
  vrn::CmdToken Defer() override { return filter_.CmdDeferringRequest(); }
  void Acknowledge(vrn::CmdToken token) override { filter_.TokenAcknowledge(token); }

 private:
  CImageCaptureCore& filter_;
};

int CImageCaptureCore::CmdProcessorCommon(int code, size_t length, size_t /*replyCapacity*/,
                                          void* arguments) {
  using Result = q6isp::core_cmd::CommonCommandQueue::eResult;
  FilterAcknowledger acknowledger(*this);
  q6isp::core_cmd::CommonCommandQueue queue(commands_, this);
  switch (queue.Submit(code, length, arguments, CommonHandlerOf(code), acknowledger)) {
    case Result::kNoEntry:
      CLogger::Print("Error, no messages, dropping this command id=%zd \n",
                     static_cast<ptrdiff_t>(code));
      return -1;
    case Result::kUnknown:
      VRN_LOG_AT(
          DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, "Unknown command - ch %zu id %zu",
          static_cast<size_t>(Payload(arguments, length).Channel()), static_cast<size_t>(code));
      return -1;
    case Result::kDropped:
    case Result::kTaken:
      return 0;
  }
  return 0;
}

void CImageCaptureCore::QueuedCommandAcknowledge(const void* payloadCopy) {
  FilterAcknowledger acknowledger(*this);
  q6isp::core_cmd::CommonCommandQueue::Acknowledge(payloadCopy, acknowledger);
}

void CImageCaptureCore::StreamingStartAcknowledge() {
  if (streamingStartToken_) TokenAcknowledge(std::exchange(streamingStartToken_, {}));
}

void CImageCaptureCore::WaitDeviceReadyAcknowledge() {
  if (waitDeviceReadyToken_) TokenAcknowledge(std::exchange(waitDeviceReadyToken_, {}));
}

const DirectRow* CImageCaptureCore::DirectRowOf(int code) {
  for (const std::span<const DirectRow> family :
       {StateRows(), SensorRows(), FocusRows(), StrobeRows(), ProjectorRows(), QueryRows(),
        ServiceRows(), TofRows()}) {
    for (const DirectRow& row : family) {
      if (row.code == code) return &row;
    }
  }
  return nullptr;
}
