// The local tone-mapping filter's construction, setters, state and description.
#include <cstring>

#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace ltm_args;

}  // namespace

CLTM::CLTM(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
           size_t pools)
    : CAFilterBase(name, parent, priority, inputs, outputs, pools) {}

void CLTM::ResetInternalState() {
  acknowledgePending = 0;
  acknowledgeToken = {};
  msControlEnabled = 0;
  rgbToneCurveEnabled = 0;
  faceDescriptor = {};
  faces = {};
  if (driver != nullptr) (void)driver->Reset();
}

void CLTM::Started() {
  acknowledgePending = 0;
  acknowledgeToken = {};
  CAFilterBase::Started();
}

void CLTM::Stopped() {
  AcknowledgePending();
  CAFilterBase::Stopped();
}

void CLTM::AcknowledgePending() {
  if (acknowledgePending == 0) return;
  acknowledgePending = 0;
  // From Stopped() the stop command is the one in progress: answering it here would release the
  // stopping caller before the filter has stopped, so the held write is answered by its token.
  const CmdToken token = acknowledgeToken;
  acknowledgeToken = {};
  if (token) {
    CmdAcknowledge(token);
  } else {
    CmdAcknowledge();
  }
}

int CLTM::DbgLevelSet(int level) {
  const int previous = CAFilterBase::DbgLevelSet(level);
  if (driver != nullptr) (void)driver->DbgLevelSet(level);
  return previous;
}

int CLTM::Info() const {
  int printed = CAFilterBase::Info();
  printed += InfoPrint("  driver = %p [%s]\n", static_cast<const void*>(driver),
                       driver != nullptr ? driver->NameGet() : "");
  printed += InfoPrint("\t RgbToneCurveEnabled=%d\n", static_cast<int>(rgbToneCurveEnabled));
  return printed;
}

// The setters post with bImmediate = 1 and wait for the acknowledgement.

int CLTM::InitParamsSet(unsigned short width, unsigned short height, eLTMMode mode) {
  InitParams payload{.bImmediate = 1, .width = width, .height = height, .mode = mode};
  return Post(kLTMInitParamsSet, payload);
}

int CLTM::ParamsReset(unsigned short width, unsigned short height) {
  Size payload{.bImmediate = 1, .width = width, .height = height};
  return Post(kLTMParamsReset, payload);
}

int CLTM::ModeSet(eLTMMode mode) {
  Mode payload{.bImmediate = 1, .mode = mode};
  return Post(kLTMModeSet, payload);
}

int CLTM::ParamsConfigure(const sLTMConfigureParams* params) {
  Configure payload{.bImmediate = 1, .params = params != nullptr ? *params : sLTMConfigureParams{}};
  return Post(kLTMParamsConfigure, payload);
}

int CLTM::DeInit() { return PostWithoutArguments(kLTMDeInit); }

int CLTM::FilterStrengthSet(unsigned int strength, bool bImmediate) {
  // The command lives in the filter: a second one before the first is handled overwrites it.
  const Strength payload{.bImmediate = static_cast<uint8_t>(bImmediate), .strength = strength};
  strengthCommand = sCIOObjectCmd::With(NextCommandSequence(), kLTMFilterStrengthSet, payload);
  return Cmd(&strengthCommand, os::kNoWait);
}

int CLTM::FilterStrengthGet(unsigned int* strength) {
  Strength payload{.bImmediate = 1, .strength = 0};
  const int result = Post(kLTMFilterStrengthGet, payload);
  if (result == 0 && strength != nullptr) *strength = payload.strength;
  return result;
}

int CLTM::MSControlEnable(bool enable) {
  Flag payload{.bImmediate = 1, .flag = static_cast<uint8_t>(enable)};
  return Post(kLTMMSControlEnable, payload);
}

int CLTM::EnableRGBToneCurve(bool enable) {
  Flag payload{.bImmediate = 1, .flag = static_cast<uint8_t>(enable)};
  return Post(kLTMEnableRGBToneCurve, payload);
}

int CLTM::StartRGBToneCurve() { return PostWithoutArguments(kLTMStartRGBToneCurve); }
int CLTM::StopRGBToneCurve() { return PostWithoutArguments(kLTMStopRGBToneCurve); }

int CLTM::EnableHLGGammaCurve(bool enable) {
  Flag payload{.bImmediate = 1, .flag = static_cast<uint8_t>(enable)};
  return Post(kLTMEnableHLGGammaCurve, payload);
}

int CLTM::ltmUpdateStart() { return PostWithoutArguments(kLTMUpdateStart); }
int CLTM::ltmUpdateStop() { return PostWithoutArguments(kLTMUpdateStop); }
int CLTM::ltmUpdateSuspend() { return PostWithoutArguments(kLTMUpdateSuspendLtm); }
int CLTM::ltmUpdateResume() { return PostWithoutArguments(kLTMUpdateResumeLtm); }

int CLTM::ltmNShotUpdate(unsigned short count) {
  Count payload{.bImmediate = 1, .count = count};
  return Post(kLTMNShotUpdate, payload);
}

int CLTM::PostWithoutArguments(int code) {
  None payload{.bImmediate = 1};
  return Post(code, payload);
}
