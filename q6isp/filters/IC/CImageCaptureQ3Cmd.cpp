// The capture command processor: every command message of the capture command interface comes
// here on the filter's task. A direct command runs at once through its family's row; a deferred
// command (settings that take effect in step with the frames) is copied into a command record and
// offered to the main state machine as its command event, which queues it or refuses it. Every
// refusal returns the record to the pool, and a command whose acknowledgement was held back is
// acknowledged then, so that no poster waits for a command that will never run.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/command_paths.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "vrn/core/CLogger.h"

namespace {

using Handler = CImageCaptureQ3::CommandHandler;

using q6isp::capture::HoldsAcknowledgement;
using q6isp::capture::IsDeferred;
using q6isp::capture::kTriggerCode;

struct DeferredRow {
  int code;
  Handler handler;
};

/// The handlers of the deferred codes; any other code is refused before the machine sees it.
constexpr DeferredRow kDeferredRows[] = {
    {0, &CImageCaptureQ3::CmdTrigger},
    {1, &CImageCaptureQ3::CmdReset},
    {4, &CImageCaptureQ3::CmdConfigurationSet},
    {5, &CImageCaptureQ3::CmdCaptureSet},
    {6, &CImageCaptureQ3::CmdCaptureConfig},
    {10, &CImageCaptureQ3::CmdFocusPositionSet},
    {16, &CImageCaptureQ3::CmdStreamingModeSet},
    {18, &CImageCaptureQ3::CmdExposureTimeSet},
    {20, &CImageCaptureQ3::CmdInitExposureTimeSet},
    {21, &CImageCaptureQ3::CmdAGCSet},
    {22, &CImageCaptureQ3::CmdSDGCSet},
    {23, &CImageCaptureQ3::CmdDGCSet},
    {24, &CImageCaptureQ3::CmdFrameRateSet},
    {25, &CImageCaptureQ3::CmdTestPatternConfig},
    {30, &CImageCaptureQ3::CmdWarmStartupSet},
    {42, &CImageCaptureQ3::CmdSifConfig},
    {45, &CImageCaptureQ3::CmdSetfileInfoSet},
    {62, &CImageCaptureQ3::CmdLSCTableSourceSet},
    {88, &CImageCaptureQ3::CmdInitFrameRateSet},
    {92, &CImageCaptureQ3::CmdExposureGainSet},
    {93, &CImageCaptureQ3::CmdExposureGainProjectorSet},
    {101, &CImageCaptureQ3::CmdOisActuatorSet},
    {102, &CImageCaptureQ3::CmdOisParamSet},
    {119, &CImageCaptureQ3::CmdApsActuatorSet},
    {133, &CImageCaptureQ3::CmdSetImageOrientation},
    {152, &CImageCaptureQ3::CmdPreviewStreamSet},
    {153, &CImageCaptureQ3::CmdQudraFullResCaptureEnable},
    {163, &CImageCaptureQ3::CmdStatsUseSlinForBLC},
    {164, &CImageCaptureQ3::CmdQuadraFullResCaptureConfig},
    {166, &CImageCaptureQ3::CmdCapturePrepare},
    {167, &CImageCaptureQ3::CmdAFStatConfig},
    {196, &CImageCaptureQ3::CmdMultiCamFOVDeltaSet},
};

constexpr Handler DeferredHandlerOf(int code) {
  for (const DeferredRow& row : kDeferredRows) {
    if (row.code == code) return row.handler;
  }
  return nullptr;
}

vrn::CmdToken TokenOf(const void* argumentCopy) {
  vrn::CmdToken token;
  std::memcpy(&token,
              static_cast<const std::byte*>(argumentCopy) + q6isp::capture::kCommandTokenOffset,
              sizeof(token));
  return token;
}

void TokenPut(sEntry& record, vrn::CmdToken token) {
  std::memcpy(record.command.arguments + q6isp::capture::kCommandTokenOffset, &token,
              sizeof(token));
}

}  // namespace

int CImageCaptureQ3::CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) {
  if (IsDeferred(code)) return CmdProcessorCommon(code, length, replyCapacity, arguments);
  const DirectRow* row = DirectRowOf(code);
  if (row == nullptr) return 0;  // Acknowledged without any action.
  DirectCall call{.code = code, .length = length, .area = static_cast<std::byte*>(arguments)};
  row->run(*this, call);
  return call.result;
}

int CImageCaptureQ3::CmdProcessorCommon(int code, size_t length, size_t /*replyCapacity*/,
                                        void* arguments) {
  const Handler handler = DeferredHandlerOf(code);
  if (handler == nullptr) return -1;
  sEntry* record = commands_.Take(code, std::min(length, q6isp::capture::kCommandTokenOffset),
                                  arguments, handler);
  if (record == nullptr) {
    CLogger::Print("Error, no messages, dropping this command id=%zd \n",
                   static_cast<ptrdiff_t>(code));
    return -1;
  }
  if (HoldsAcknowledgement(code)) TokenPut(*record, CmdDeferringRequest());
  // A pending record that no longer fits the ready queue is dropped; a poster it holds is
  // released with it.
  constexpr auto kReleaseHeldPoster = [](void* filter, const sEntry& dropped) {
    if (HoldsAcknowledgement(dropped.command.kind)) {
      static_cast<CImageCaptureQ3*>(filter)->CommandRecordAcknowledge(dropped.command.arguments);
    }
  };
  if (code == kTriggerCode && commands_.MovePendingToReady(kReleaseHeldPoster, this) != 0) {
    CmdRejected(this, -1);
    return -1;
  }
  const int result = fsm_ == nullptr ? -1
                                     : CFSM::PostCallback(fsm_, ic_fsm::kQueueCommand,
                                                          &CImageCaptureQ3::CmdRejected);
  // A full event ring refuses without calling back: the record is still the current one; so is
  // it without a machine.
  if (result != 0 && commands_.Current() == record) CmdRejected(this, result);
  return result;
}

void CImageCaptureQ3::CmdRejected(void* filter, int result) {
  if (result == 0) return;
  auto& self = *static_cast<CImageCaptureQ3*>(filter);
  sEntry* record = self.commands_.Current();
  if (record == nullptr) return;
  if (HoldsAcknowledgement(record->command.kind)) {
    self.CommandRecordAcknowledge(record->command.arguments);
  }
  self.commands_.Return(record);
}

void CImageCaptureQ3::CommandRecordAcknowledge(const void* argumentCopy) {
  const vrn::CmdToken token = TokenOf(argumentCopy);
  if (token) TokenAcknowledge(token);
}

void CImageCaptureQ3::StreamingStartAcknowledge() {
  startStreamingWhenReady_ = false;
  if (streamingStartToken_) TokenAcknowledge(std::exchange(streamingStartToken_, {}));
}

void CImageCaptureQ3::WaitDeviceReadyAcknowledge() {
  if (waitDeviceReadyToken_) TokenAcknowledge(std::exchange(waitDeviceReadyToken_, {}));
}

const CImageCaptureQ3::DirectRow* CImageCaptureQ3::DirectRowOf(int code) {
  for (const std::span<const DirectRow> family :
       {StateRows(), RecordRows(), SensorRows(), FocusRows(), StrobeRows(), ProjectorRows(),
        WindowRows(), HookRows(), StorageRows()}) {
    for (const DirectRow& row : family) {
      if (row.code == code) return &row;
    }
  }
  return nullptr;
}
