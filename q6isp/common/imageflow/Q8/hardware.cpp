// A channel's capture hardware through its wrapper: the asynchronous start, the wait for it with
// the hand-over of the lens and depth devices, and the stop.
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/LensController/CLensController.h"

namespace {
/// The front colour camera's rail that the core line switches on before its start.
constexpr unsigned long kFrontCamera = CIMAGEFLOW_FCAM_RGB;
constexpr auto kFrontRail = static_cast<ePowerRail>(5);
/// How long a wrapper's channel stop waits for its acknowledgement, ms.
constexpr int kChannelStopTimeoutMs = 1500;
}  // namespace

int CImageFlowQ8::SetupHardware(size_t ch) {
  if (ch >= kChannels) return 0;
  const WrapperSlot slot = WrapperOf(ch);
  if (useMultiSyncCams != 0 && ch == CIMAGEFLOW_FCAM_RGB && CPowerSupply::instance != nullptr) {
    CPowerSupply::instance->TurnOnPower(kFrontCamera, kFrontRail);
    CPowerSupply::instance->WaitHWReady();
  }
  slot.wrapper->ChannelStartAsync(slot.subIndex);
  return 0;
}

int CImageFlowQ8::TeardownHardware(size_t ch) {
  if (ch >= kChannels) return 0;
  const WrapperSlot slot = WrapperOf(ch);
  // A time-out is logged by the framework and not reported.
  (void)slot.wrapper->ChannelStop(slot.subIndex, os::Milliseconds(kChannelStopTimeoutMs));
  return 0;
}

int CImageFlowQ8::WaitHardware(size_t ch) {
  if (ch >= kChannels) return 0;
  const WrapperSlot slot = WrapperOf(ch);
  // The core wrapper is waited on by channel number for its third and fourth cameras.
  const bool byChannel =
      useMultiSyncCams != 0 && (ch == CIMAGEFLOW_RCAM_SWIDE || ch == CIMAGEFLOW_RCAM_DEPTH);
  slot.wrapper->WaitForAsyncStartDone(byChannel ? ch : slot.subIndex);
  CICBase* const ic = chDescr[ch].hIC;
  switch (ch) {
    case CIMAGEFLOW_RCAM_WIDE:
    case CIMAGEFLOW_FCAM_RGB:
      LensSetup(ch, ic);
      break;
    case CIMAGEFLOW_RCAM_TELE:
      LensSetup(ch, ic);
      if (hLensController != nullptr) hLensController->NVMDataExchange();
      break;
    case CIMAGEFLOW_RCAM_DEPTH:
      if (useMultiSyncCams != 0) DepthSetup(ch, ic);
      break;
    default:
      break;
  }
  return 0;
}

void CImageFlowQ8::LensSetup(size_t ch, CICBase* ic) {
  if (hLensController == nullptr || ic->FocusActuatorGet() == nullptr) return;
  void* const lensData = useMultiSyncCams != 0 ? nullptr : ic->LensDataGet();
  hLensController->SetupLensDeviceByChannel(ch, ic->FocusActuatorGet(), ic->StabiliserGet(),
                                            ic->ImageSensorGet(), lensData);
}

void CImageFlowQ8::DepthSetup(size_t ch, CICBase* ic) {
  CDepthHistProc* const depth = chDescr[ch].hDepthHist;
  if (depth == nullptr) return;
  depth->SetupDeviceByChannel(static_cast<unsigned>(ch), ic->ImageSensorGet(), ic->StrobeGet());
}
