// The front end and back end of a channel: statistics, AFE processing, frame history, depth engine
// and its algorithm, algorithm control, the flows, the engine agent, vision resize and cross
// correlation. The flows' output 5 ("VFlowVIOOut") stays detached until the visual-inertial filter
// asks for it; the depth engine's input 0.0 is fed by "VFlowZRRscl", which replaces "ChronelPDE".
#include "q6isp/common/imageflow/Q8/graph_members.h"

namespace {
constexpr size_t kAlgoOutputPins = 18;
constexpr size_t kAlgoInputPins = 14;
constexpr size_t kAlgoPoolSlots = 5;
constexpr size_t kFlowPoolSlots = 28;
constexpr size_t kFlowOutputPins = 7;
constexpr size_t kFlowVioPin = 5;
constexpr size_t kDepthPoolSlots = 12;
constexpr size_t kDepthInputPins = 6;
constexpr size_t kDepthOutputPins = 7;
constexpr size_t kDepthAlgoOutputPins = 2;
constexpr size_t kFrameHistoryOutputPins = 8;
constexpr size_t kVisionResizePoolSlots = 4;

/// Detaches, in this order, a multi-channel filter's outputs 0.0 on, its inputs port by port and
/// its pools of the channel.
void UnbindMulti(CMultiFilter* filter, size_t ch, size_t outputs, size_t inputs, size_t inputPorts,
                 size_t pools) {
  for (size_t pin = 0; pin < outputs; ++pin) (void)filter->BindOutput(ch, 0, pin, nullptr);
  for (size_t port = 0; port < inputPorts; ++port) {
    for (size_t pin = 0; pin < inputs; ++pin) (void)filter->BindInput(ch, port, pin, nullptr);
  }
  for (size_t slot = 0; slot < pools; ++slot) (void)filter->BindBufferPool(ch, 0, slot, nullptr);
}

}  // namespace

void CImageFlowQ8::BindFE(size_t ch) {
  BindFEStatistics(ch);
  BindFEFrameHistory(ch);
  BindFEDepthEngine(ch);
  BindFEAlgoControl(ch);
  CPipe* const videoInputs[] = {PipeOf(ch, FILTER_ALGOCONTROL, 1), PipeOf(ch, FILTER_ISPENGINE, 0),
                                PipeOf(ch, FILTER_STILLFLOW, 2)};
  BindFEFlow(mpVideoFlow, ch, FILTER_VIDEOFLOW, videoInputs, 3);
  if (mpStillFlow != nullptr) {
    CPipe* const stillInputs[] = {PipeOf(ch, FILTER_ALGOCONTROL, 5),
                                  PipeOf(ch, FILTER_ISPENGINE, 1)};
    BindFEFlow(mpStillFlow, ch, FILTER_STILLFLOW, stillInputs, 2);
  }
  (void)hUserAgent->BindInput(ch, 0, 0, PipeOf(ch, FILTER_CHRONEL, 4));
  (void)hUserAgent->BindOutput(ch, 0, 0, PipeOf(ch, FILTER_USERAGENT, 0));
  BindFEVisionResize(ch);
}

/// The statistics filter's pools and primary route, and the AFE processing filter between the
/// capture filter and PDAF.
void CImageFlowQ8::BindFEStatistics(size_t ch) {
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  (void)q8.hFEStat->BindBufferPool(0, PoolOf(ch, FILTER_FESTAT, 0));
  (void)q8.hFEStat->BindBufferPool(1, PoolOf(ch, FILTER_FESTAT, 1));
  (void)BindFEStatPrimary(ch);
  const bool afe = q8.hAFEProc != nullptr;
  (void)chDescr[ch].hIC->BindOutput(ch, 0, 12, afe ? PipeOf(ch, FILTER_IC, 12) : nullptr);
  (void)hPDAF->BindOutput(ch, 0, 1, afe ? PipeOf(ch, FILTER_PDAF, 1) : nullptr);
  if (afe) {
    (void)q8.hAFEProc->BindBufferPool(0, PoolOf(ch, FILTER_AFEPROC, 0));
    (void)q8.hAFEProc->BindBufferPool(1, PoolOf(ch, FILTER_AFEPROC, 1));
    (void)q8.hAFEProc->BindInput(0, PipeOf(ch, FILTER_IC, 12));
    (void)q8.hAFEProc->BindInput(1, PipeOf(ch, FILTER_PDAF, 1));
    (void)q8.hAFEProc->BindOutput(0, PipeOf(ch, FILTER_AFEPROC, 0));
  }
}

void CImageFlowQ8::BindFEFrameHistory(size_t ch) {
  for (size_t slot = 0; slot <= 2; ++slot) {
    (void)hChronel->BindBufferPool(ch, 0, slot, PoolOf(ch, FILTER_CHRONEL, slot));
  }
  (void)hChronel->BindInput(ch, 0, 0, PipeOf(ch, FILTER_IC, 0));
  (void)hChronel->BindInput(ch, 0, 4, PipeOf(ch, FILTER_VISRESIZE, 0));
  (void)hChronel->BindInput(ch, 0, 5, PipeOf(ch, FILTER_VISRESIZE, 1));
  for (const size_t pin : {0, 4, 1, 5, 6, 7}) {
    (void)hChronel->BindOutput(ch, 0, pin, PipeOf(ch, FILTER_CHRONEL, pin));
  }
}

void CImageFlowQ8::BindFEDepthEngine(size_t ch) {
  for (size_t slot = 0; slot < kDepthPoolSlots; ++slot) {
    (void)hPDEProc->BindBufferPool(ch, 0, slot, PoolOf(ch, FILTER_PDEPROC, slot));
  }
  (void)hPDEProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_CHRONEL, 5));
  (void)hPDEProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_VIDEOFLOW, 3));
  for (const size_t pin : {0, 1, 4, 5}) {
    (void)hPDEProc->BindOutput(ch, 0, pin, PipeOf(ch, FILTER_PDEPROC, pin));
  }
  (void)hPDEProc->BindInput(ch, 0, 4, PipeOf(ch, FILTER_CHRONEL, 7));
  (void)hPDEProc->BindInput(ch, 0, 5, PipeOf(ch, FILTER_PCEALGO, 1));
  (void)hPDEProc->BindOutput(ch, 0, 6, PipeOf(ch, FILTER_PDEPROC, 6));
  (void)hPCEAlgoProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_PDEPROC, 6));
  (void)hPCEAlgoProc->BindOutput(ch, 0, 1, PipeOf(ch, FILTER_PCEALGO, 1));
  (void)hPCEAlgoProc->BindOutput(ch, 0, 0, PipeOf(ch, FILTER_PCEALGO, 0));
}

void CImageFlowQ8::BindFEAlgoControl(size_t ch) {
  (void)mpAlgoControl->BindInput(ch, 1, 6, PipeOf(ch, FILTER_CHRONEL, 0));
  (void)mpAlgoControl->BindInput(ch, 0, 4, PipeOf(ch, FILTER_VIDEOFLOW, 1));
  if (mpStillFlow != nullptr) {
    (void)mpAlgoControl->BindInput(ch, 0, 5, PipeOf(ch, FILTER_STILLFLOW, 1));
    (void)hPDEProc->BindInput(ch, 0, 3, PipeOf(ch, FILTER_STILLFLOW, 3));
  }
  (void)mpAlgoControl->BindInput(ch, 1, 0, PipeOf(ch, FILTER_CHRONEL, 2));
  (void)mpAlgoControl->BindInput(ch, 1, 2, PipeOf(ch, FILTER_DPC, 0));
  (void)mpAlgoControl->BindInput(ch, 1, 13, PipeOf(ch, FILTER_NCC, 0));
  (void)chDescr[ch].hIC->BindInput(ch, 0, 9, PipeOf(ch, FILTER_PDEPROC, 1));
  (void)chDescr[ch].hIC->BindInput(ch, 0, 10, PipeOf(ch, FILTER_PCEALGO, 0));
  for (size_t pin = 0; pin < kAlgoOutputPins; ++pin) {
    (void)mpAlgoControl->BindOutput(ch, 0, pin, PipeOf(ch, FILTER_ALGOCONTROL, pin));
  }
  for (size_t slot = 0; slot < kAlgoPoolSlots; ++slot) {
    (void)mpAlgoControl->BindBufferPool(ch, 0, slot, PoolOf(ch, FILTER_ALGOCONTROL, slot));
  }
}

/// A flow's pools, its inputs 0.0 on and its outputs; its output 5 is left detached.
void CImageFlowQ8::BindFEFlow(CFlowBase* flow, size_t ch, size_t kind, CPipe* const* inputs,
                              size_t inputCount) {
  for (size_t slot = 0; slot < kFlowPoolSlots; ++slot) {
    (void)flow->BindBufferPool(ch, 0, slot, PoolOf(ch, kind, slot));
  }
  for (size_t pin = 0; pin < inputCount; ++pin) (void)flow->BindInput(ch, 0, pin, inputs[pin]);
  for (size_t out = 0; out < kFlowOutputPins; ++out) {
    (void)flow->BindOutput(ch, 0, out, PipeOf(ch, kind, out));
  }
  (void)flow->BindOutput(ch, 0, kFlowVioPin, nullptr);
}

void CImageFlowQ8::BindFEVisionResize(size_t ch) {
  CVisionResizeQ8* const resize = chDescrQ8[ch].hVisionRes;
  (void)resize->BindInput(0, PipeOf(ch, FILTER_IC, 8));
  for (size_t slot = 0; slot < kVisionResizePoolSlots; ++slot) {
    (void)resize->BindBufferPool(slot, PoolOf(ch, FILTER_VISRESIZE, slot));
  }
  for (size_t pin = 0; pin <= 2; ++pin)
    (void)resize->BindOutput(pin, PipeOf(ch, FILTER_VISRESIZE, pin));
  if (hNccProc != nullptr) {
    (void)hNccProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_VISRESIZE, 2));
    (void)hNccProc->BindOutput(ch, 0, 0, PipeOf(ch, FILTER_NCC, 0));
  }
}

void CImageFlowQ8::UnbindFE(size_t ch) {
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  (void)q8.hFEStat->BindInput(0, nullptr);
  (void)q8.hFEStat->BindBufferPool(0, nullptr);
  (void)q8.hFEStat->BindBufferPool(1, nullptr);
  for (size_t pin = 0; pin <= 6; ++pin) (void)q8.hFEStat->BindOutput(pin, nullptr);
  if (q8.hAFEProc != nullptr) {
    (void)q8.hAFEProc->BindInput(0, nullptr);
    (void)q8.hAFEProc->BindInput(1, nullptr);
    (void)q8.hAFEProc->BindBufferPool(0, nullptr);
    (void)q8.hAFEProc->BindBufferPool(1, nullptr);
    (void)q8.hAFEProc->BindOutput(0, nullptr);
    (void)hPDAF->BindOutput(ch, 0, 1, nullptr);
  }
  for (size_t pin = 0; pin <= 5; ++pin) (void)hChronel->BindInput(ch, 0, pin, nullptr);
  for (size_t slot = 0; slot <= 2; ++slot) (void)hChronel->BindBufferPool(ch, 0, slot, nullptr);
  UnbindMulti(mpAlgoControl, ch, kAlgoOutputPins, kAlgoInputPins, 2, kAlgoPoolSlots);
  UnbindMulti(mpVideoFlow, ch, kFlowOutputPins, 3, 1, kFlowPoolSlots);
  if (mpStillFlow != nullptr) UnbindMulti(mpStillFlow, ch, kFlowOutputPins, 3, 1, kFlowPoolSlots);
  // The depth engine, its algorithm and the frame history serve every channel and outlive this
  // one, whose tear-down deletes the pipes and pools they were given: all of them go, with or
  // without a still flow.
  UnbindMulti(hPDEProc, ch, kDepthOutputPins, kDepthInputPins, 1, kDepthPoolSlots);
  UnbindMulti(hPCEAlgoProc, ch, kDepthAlgoOutputPins, 1, 1, 0);
  (void)hUserAgent->BindInput(ch, 0, 0, nullptr);
  (void)hUserAgent->BindOutput(ch, 0, 0, nullptr);
  for (size_t pin = 0; pin < kFrameHistoryOutputPins; ++pin) {
    (void)hChronel->BindOutput(ch, 0, pin, nullptr);
  }
  CVisionResizeQ8* const resize = q8.hVisionRes;
  (void)resize->BindInput(0, nullptr);
  for (size_t slot = 0; slot < kVisionResizePoolSlots; ++slot) {
    (void)resize->BindBufferPool(slot, nullptr);
  }
  for (size_t pin = 0; pin <= 2; ++pin) (void)resize->BindOutput(pin, nullptr);
  if (hNccProc != nullptr) {
    (void)hNccProc->BindInput(ch, 0, 0, nullptr);
    (void)hNccProc->BindOutput(ch, 0, 0, nullptr);
  }
  for (CMultiFilter* network :
       {static_cast<CMultiFilter*>(hFDDcnProc), static_cast<CMultiFilter*>(hADDcnProc)}) {
    if (network == nullptr) continue;
    (void)network->BindInput(ch, 0, 0, nullptr);
    (void)network->BindInput(ch, 0, 1, nullptr);
    (void)network->BindOutput(ch, 0, 0, nullptr);
    (void)network->BindOutput(ch, 0, 1, nullptr);
  }
}
