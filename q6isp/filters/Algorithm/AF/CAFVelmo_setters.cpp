// The focus filter's own setters, codes 26 to 44. Commands that carry the address of caller memory,
// or answer in the command, always run at once while the caller waits.
#include <cstring>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/pdaf.h"

int CAFVelmo::FocusPosOverride(size_t channel, uint16_t position, bool immediate) {
  af_args::U16 args{.value = position};
  return Post(kAFFocusPosOverride, channel, immediate, args);
}

int CAFVelmo::PeakTrackingEnable(size_t channel, bool enable, bool immediate) {
  af_args::U8 args{.value = uint8_t(enable ? 1 : 0)};
  return Post(kAFPeakTrackingEnable, channel, immediate, args);
}

int CAFVelmo::PeakTrackingStart(size_t channel, uint32_t direction, uint32_t speedMode,
                                bool immediate) {
  af_args::PeakTrackingStart args{.direction = direction, .speedMode = speedMode};
  return Post(kAFPeakTrackingStart, channel, immediate, args);
}

int CAFVelmo::FocusModeSet(size_t channel, uint16_t mode, bool immediate) {
  af_args::U16 args{.value = mode};
  return Post(kAFFocusModeSet, channel, immediate, args);
}

int CAFVelmo::FocusModeGet(size_t channel, uint16_t* mode, bool) {
  af_args::U16 args{.value = 0};
  const int result = Post(kAFFocusModeGet, channel, true, args);
  if (result == 0 && mode != nullptr) *mode = args.value;
  return result;
}

int CAFVelmo::MatrixModeConfigSet(size_t channel,
                                  const q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfig* record,
                                  bool immediate) {
  af_args::MatrixModeConfig args{};
  if (record != nullptr) {
    for (size_t i = 0; i < 5; ++i) args.values[i] = record->values[i];
  }
  return Post(kAFMatrixModeConfigSet, channel, immediate, args);
}

int CAFVelmo::MatrixModeConfigGet(size_t channel,
                                  q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfig* record, bool) {
  af_args::MatrixModeConfig args{};
  const int result = Post(kAFMatrixModeConfigGet, channel, true, args);
  if (result == 0 && record != nullptr) {
    for (size_t i = 0; i < 5; ++i) record->values[i] = args.values[i];
  }
  return result;
}

int CAFVelmo::MatrixModeDebugGet(size_t channel,
                                 q6isp::wire::sCIspCmdVelmoChAFMatrixModeDebugGet* record, bool) {
  if (record == nullptr) {
    af_args::MatrixModeDebug none{};
    return Post(kAFMatrixModeDebugGet, channel, true, none);
  }
  af_args::MatrixModeDebug args{.buffers = {record->buffer0, record->buffer1, record->buffer2,
                                            record->buffer3, record->buffer4},
                                .resultWord = 0,
                                .resultHalf = 0,
                                .resultSpare = 0};
  const int result = Post(kAFMatrixModeDebugGet, channel, true, args);
  if (result == 0) {
    record->resultWord = args.resultWord;
    record->resultHalf = args.resultHalf;
  }
  return result;
}

int CAFVelmo::ScanHistoryGet(size_t channel, uint32_t* count, uint16_t* positions,
                             sCIspAFScoreHistory* history) {
  af_args::ScanHistory args{.count = count, .positions = positions, .history = history};
  return Post(kAFScanHistoryGet, channel, true, args);
}

int CAFVelmo::ContinuousFocusEnable(
    size_t channel, const q6isp::wire::sCIspCmdVelmoChAFContinuousFocusEnable* record) {
  af_args::ContinuousFocus args{};
  if (record != nullptr) {
    args.enable = record->enable;
    args.mode = record->mode == 1 || record->mode == 2 ? record->mode : 0;
  }
  return Post(kAFContinuousFocusEnable, channel, true, args);
}

int CAFVelmo::PDAFEnable(size_t channel, bool enable) {
  af_args::U8 args{.value = uint8_t(enable ? 1 : 0)};
  return Post(kAFPDAFEnable, channel, true, args);
}

int CAFVelmo::FocusHint(size_t channel) { return PostNone(kAFFocusHint, channel, true); }

int CAFVelmo::FocusAndSuspendForBracket(size_t channel, bool waitAll) {
  af_args::U8 args{.value = uint8_t(waitAll ? 1 : 0)};
  // The filter answers once the hold is reached on a frame of every started channel. A channel can
  // stream with no frame reaching the filter (a camera without raw buffers, a sensor that went
  // dark), and the caller, the controller's task, would then wait for ever with every later host
  // command behind it. Frames that come while the hold never does (a lens that never echoes its
  // request, no frame with the member flag) would hold it as long. So the caller waits while
  // every started channel still brings frames within the bracket's longest wait; once a span
  // passes with no such round, by a channel gone quiet or by that wait running out, the bracket
  // goes on without the hold. A hold reached later answers the request that no one waits for.
  const auto rounds = [this] { return frameRounds; };
  const vrn::ProgressWait wait{.quiet = os::Milliseconds(static_cast<int>(BracketAnswerWaitMs())),
                               .progress = rounds};
  return Post(kAFFocusAndSuspendForBracket, channel, true, args, wait);
}

int CAFVelmo::FocusAndSuspendForBracketParams(size_t channel, uint32_t timeoutUs) {
  af_args::U32 args{.value = timeoutUs};
  return Post(kAFFocusAndSuspendForBracketParams, channel, true, args);
}

int CAFVelmo::FocusNow(size_t channel, const q6isp::wire::sCIspCmdVelmoChAFFocusNow* request) {
  af_args::Address args{.record = request};
  return Post(kAFFocusNow, channel, true, args);
}

int CAFVelmo::FocusSlavePosGet(size_t channel, int* position) {
  af_args::I32 args{.value = 0};
  const int result = Post(kAFFocusSlavePosGet, channel, true, args);
  if (result == 0 && position != nullptr) *position = args.value;
  return result;
}

int CAFVelmo::FocusSlaveDistGet(size_t channel, int* distance) {
  af_args::I32 args{.value = 0};
  const int result = Post(kAFFocusSlaveDistGet, channel, true, args);
  if (result == 0 && distance != nullptr) *distance = args.value;
  return result;
}

int CAFVelmo::FocusMultiCamBehaviorSet(size_t channel, eCAF_FOCUS_MULTICAM_BEHAVIOR behavior) {
  af_args::U32 args{.value = behavior};
  return Post(kAFFocusMultiCamBehaviorSet, channel, true, args);
}

int CAFVelmo::FocusPeakTrackingSpeedTableSet(size_t channel,
                                             const sFocusPeakTrackingSpeedTable* table) {
  af_args::Address args{.record = table};
  return Post(kAFFocusPeakTrackingSpeedTableSet, channel, true, args);
}
