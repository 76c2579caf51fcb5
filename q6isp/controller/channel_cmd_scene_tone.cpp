// The scene family's tone-curve rows: adaptation, curve parameters, suspension and the
// high-dynamic-range ratio controls of the channel's tone-curve filter.
#include "q6isp/controller/channel_cmd_scene.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

// The tone-curve filter's high-dynamic-range ratio properties.
constexpr uint32_t kHdrRatioClipScoreIirStrength = 0xA41;
constexpr uint32_t kHdrRatioHighlightClipSensitivity = 0xA42;
constexpr uint32_t kHdrRatioManual = 0xA51;

unsigned long ChannelOf(const Call& call) { return call.info->channel; }
CToneCurve& ToneCurveOf(const Call& call) { return *call.info->toneCurveFilter; }

/// The tone curve follows local tone mapping: its updates are not the host's to hold.
bool ToneCurveDrivenByLtm(const Call& call) {
  const auto& state = call.info->commands;
  // Both flags are needed. The channel record starts with ltmRunning at 1, so without the test of
  // rgbToneCurve a fresh channel would already refuse to suspend or resume.
  return state.rgbToneCurve && state.ltmRunning;
}

}  // namespace

// Start and stop go through the controller, not straight to the filter as the other tone-curve
// handlers do, and differ only in the flag they pass.
int SceneCommands::ToneCurveAdaptationStart(CDSControllerBase& self, Call& call) {
  return self.ToneCurveEnable(ChannelOf(call), true);
}

int SceneCommands::ToneCurveAdaptationStop(CDSControllerBase& self, Call& call) {
  return self.ToneCurveEnable(ChannelOf(call), false);
}

int SceneCommands::ToneCurveParamSet(CDSControllerBase&, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChArray<int16_t, 5>>();
  return ToneCurveOf(call).CurveParamSet(values.values[0], values.values[1], values.values[2],
                                         values.values[3], values.values[4]);
}

int SceneCommands::ToneCurveParamGet(CDSControllerBase&, Call& call) {
  // The loop below copies all five values whatever the result, so these zeros are what the host
  // reads for a value that the filter did not write.
  short values[5] = {};
  const int result =
      ToneCurveOf(call).CurveParamGet(&values[0], &values[1], &values[2], &values[3], &values[4]);
  auto& reply = call.As<wire::sCIspCmdChArray<int16_t, 5>>();
  for (size_t i = 0; i < 5; ++i) reply.values[i] = values[i];
  return result;
}

int SceneCommands::ToneCurveUpdateSuspend(CDSControllerBase&, Call& call) {
  // Leaves before the flag is touched, so toneCurveSuspended tells only of requests that reached
  // the filter.
  if (ToneCurveDrivenByLtm(call)) return kDone;
  const int result = ToneCurveOf(call).UpdateSuspend(true);
  // The flag follows the request and not the result: the filter's return value goes to the caller
  // but does not decide what is recorded.
  call.info->commands.toneCurveSuspended = true;
  return result;
}

int SceneCommands::ToneCurveUpdateResume(CDSControllerBase&, Call& call) {
  // Under the same condition as a suspension, a resume leaves the flag as it stood, so a
  // suspension recorded earlier stays recorded.
  if (ToneCurveDrivenByLtm(call)) return kDone;
  const int result = ToneCurveOf(call).UpdateResume(true);
  call.info->commands.toneCurveSuspended = false;
  return result;
}

int SceneCommands::HdrRatioClipScoreIirStrengthSet(CDSControllerBase&, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  // The three ratio handlers differ only in the property id; a further control needs its own id
  // constant, handler and row.
  return ToneCurveOf(call).PropertyWrite(kHdrRatioClipScoreIirStrength, value, -1);
}

int SceneCommands::HdrRatioHighlightClipSensitivitySet(CDSControllerBase&, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return ToneCurveOf(call).PropertyWrite(kHdrRatioHighlightClipSensitivity, value, -1);
}

int SceneCommands::HdrRatioManualSet(CDSControllerBase&, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return ToneCurveOf(call).PropertyWrite(kHdrRatioManual, value, -1);
}
