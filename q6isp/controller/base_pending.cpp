// Base operations whose bodies follow in their own files; until then each does nothing.
#include "q6isp/controller/CDSControllerBase.h"

int CDSControllerBase::ToneCurveEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::LTMRGBToneCurveEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AFPeakTrackingEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AFPeakTrackingStart(unsigned long) { return 0; }
int CDSControllerBase::AFFocusModeSet(unsigned long, uint32_t) { return 0; }
int CDSControllerBase::AFFocusModeGet(unsigned long, uint32_t*) { return 0; }
int CDSControllerBase::AFMatrixModeConfigSet(unsigned long, const void*) { return 0; }
int CDSControllerBase::AFMatrixModeConfigGet(unsigned long, void*) { return 0; }
int CDSControllerBase::AFMatrixModeDebugGet(unsigned long, void*) { return 0; }
int CDSControllerBase::AFOverrideFocusPos(unsigned long, uint32_t) { return 0; }
int CDSControllerBase::ImageCaptureInit(unsigned long, int) { return 0; }
int CDSControllerBase::DefaultSetupAE(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupAF(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupAWB(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupLSC(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupToneCurve(unsigned long) { return 0; }
int CDSControllerBase::ConfigABSColorCal(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::ConfigDualColorReCalData(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::GetIdealColorCalData(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::GetAbsColorCalBias(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::BufferPoolInfoGet(sDSCChannelInfo*,
                                         q6isp::wire::sCIspCmdChBufferPoolInfoGet*, uint32_t) {
  return 0;
}
int CDSControllerBase::PipelineFrequencyRequest(sDSCChannelInfo*) { return 0; }

int CDSControllerBase::RawReprocessMetadataProcess(std::span<const std::byte>) { return 0; }
int CDSControllerBase::DeterminePreviewScaler(sDSCChannelInfo*, unsigned long) { return 0; }
