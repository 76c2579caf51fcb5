// Binding a set-up channel: its 3A loop, front end and back end, the tone, local tone-mapping and
// defect-pixel filters, the vision links, the blur metric, the sink and the lens controller, in
// that order; and unbinding it again. Every bind is a command that the target's task acknowledges
// before the call returns, so the bindings take effect in the order written. A table entry that
// holds no pipe binds none: the pin stays detached.
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace {
/// The capture filter's hardware-information attribute that gives the exposure filter the depth
/// engine's infrared input.
constexpr uint32_t kDepthExposureAttribute = 1;
constexpr size_t kLensControllerChannels = 4;
}  // namespace

CPipe* CImageFlowQ8::PipeOf(size_t ch, size_t kind, size_t pin) const {
  CPipe** const pins = chDescr[ch].pipe != nullptr ? chDescr[ch].pipe[kind] : nullptr;
  return pins != nullptr ? pins[pin] : nullptr;
}

CBufferPool* CImageFlowQ8::PoolOf(size_t ch, size_t kind, size_t slot) const {
  CBufferPool** const slots = chDescr[ch].pool != nullptr ? chDescr[ch].pool[kind] : nullptr;
  return slots != nullptr ? slots[slot] : nullptr;
}

void CImageFlowQ8::Bind(size_t ch) {
  (void)Bind3AControlLoop(ch);
  BindFE(ch);
  (void)BindToneCurve(ch);
  (void)BindLTM(ch);
  (void)BindDpc(ch);
  BindVision(ch);
  if (CBlurM* const blurM = chDescrQ8[ch].hBlurM; blurM != nullptr) {
    CPipe* const toFocus = PipeOf(ch, FILTER_BLURM, 0);
    if (chDescr[ch].hAF != nullptr) (void)chDescr[ch].hAF->BindInput(ch, 0, 3, toFocus);
    (void)blurM->BindInput(0, PipeOf(ch, FILTER_VIDEOFLOW, 6));
    (void)blurM->BindOutput(0, toFocus);
  }
  (void)BindSink(ch);
  BindLensController(ch);
}

int CImageFlowQ8::Unbind(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  if (ch < kLensControllerChannels && hLensController != nullptr) {
    (void)hLensController->BindInput(ch, 0, 1, nullptr);
    (void)hLensController->BindInput(ch, 0, 3, nullptr);
    (void)hLensController->BindInput(ch, 0, 0, nullptr);
  }
  (void)UnbindSink(ch);
  UnbindFE(ch);
  UnbindAiCam(ch);
  (void)UnbindToneCurve(ch);
  (void)UnbindLTM(ch);
  (void)UnbindDpc(ch);
  UnbindVision(ch);
  if (CBlurM* const blurM = chDescrQ8[ch].hBlurM; blurM != nullptr) {
    if (entry.hAF != nullptr) (void)entry.hAF->BindInput(ch, 0, 3, nullptr);
    (void)blurM->BindInput(0, nullptr);
    (void)blurM->BindOutput(0, nullptr);
  }
  const int result = Unbind3AControlLoop(ch);
  (void)AsFilter(entry.hLSC)->BindInput(1, nullptr);
  (void)mpAlgoControl->BindInput(ch, 1, 11, nullptr);
  (void)mpAlgoControl->BindInput(ch, 1, 1, nullptr);
  return result;
}

int CImageFlowQ8::Bind3AControlLoop(size_t ch) {
  int result = CImageFlow::Bind3AControlLoop(ch);
  sImageFlowChDescr& entry = chDescr[ch];
  (void)entry.hAE->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FESTAT, 0));
  if (TakesDepthExposureInput(ch)) {
    (void)entry.hAE->BindInput(ch, 0, 2, PipeOf(ch, FILTER_PDEPROC, 4));
  }
  (void)entry.hAF->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FESTAT, 1));
  if (entry.hAWB != nullptr) (void)entry.hAWB->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FESTAT, 2));
  (void)hPDAF->BindInput(ch, 0, 1, PipeOf(ch, FILTER_AFEPROC, 0));
  (void)hPDAF->BindInput(ch, 0, 2, PipeOf(ch, FILTER_PDEPROC, 5));
  (void)AsFilter(entry.hLSC)->BindInput(1, PipeOf(ch, FILTER_FESTAT, 5));
  (void)mpAlgoControl->BindInput(ch, 1, 11, PipeOf(ch, FILTER_FOD, 0));
  result = mpAlgoControl->BindInput(ch, 1, 1, PipeOf(ch, FILTER_AWB, 1));
  return result;
}

/// A sensor is attached and the capture filter's attribute word is 1.
bool CImageFlowQ8::TakesDepthExposureInput(size_t ch) {
  q6isp::sCICHwInfo info{};
  if (chDescr[ch].hIC->HwInfoGet(ch, &info, false) != 0) return false;
  return info.sensorPresent != 0 &&
         static_cast<uint32_t>(info.sensorDriverWord) == kDepthExposureAttribute;
}

void CImageFlowQ8::BindLensController(size_t ch) {
  if (ch >= kLensControllerChannels || hLensController == nullptr) return;
  CPipe* const toLens = PipeOf(ch, FILTER_IC, 9);
  (void)chDescr[ch].hIC->BindOutput(ch, 0, 9, toLens);
  (void)hLensController->BindInput(ch, 0, 0, toLens);
  (void)hLensController->BindInput(ch, 0, 3, PipeOf(ch, FILTER_AF, 1));
  (void)hLensController->BindInput(ch, 0, 1,
                                   descrCommon->motionCaptureOutuPipe[ChannelCountGet() + ch]);
}

int CImageFlowQ8::BindSink(size_t ch) {
  (void)sink->BindInput(ch, 0, 0, PipeOf(ch, FILTER_VIDEOFLOW, 0));
  (void)sink->BindInput(ch, 0, 1, PipeOf(ch, FILTER_ALGOCONTROL, 14));
  (void)sink->BindInput(ch, 0, 3, PipeOf(ch, FILTER_CHRONEL, 1));
  (void)sink->BindInput(ch, 0, 4, PipeOf(ch, FILTER_STILLFLOW, 0));
  (void)sink->BindInput(ch, 0, 2, PipeOf(ch, FILTER_PDEPROC, 0));
  (void)sink->BindInput(ch, 0, 5, PipeOf(ch, FILTER_USERAGENT, 0));
  return sink->BindInput(ch, 0, 6, PipeOf(ch, FILTER_VIO, 0));
}

int CImageFlowQ8::UnbindSink(size_t ch) {
  int result = 0;
  for (size_t pin = 0; pin <= 6; ++pin) result = sink->BindInput(ch, 0, pin, nullptr);
  return result;
}
