// Stand-ins of the exposure, black-level and flash members of the core capture filter, until
// their own sources join the filter's library: each answers as a filter without that concern
// would. Their owner deletes this file with the CMake block that builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

const sCFSMElem CImageCaptureCore::icFSMDefinitionFlash[] = {
    fsm::Begin("FSMFlashCore"),
    fsm::State(0, "Off"),
    fsm::End(),
};
int CImageCaptureCore::AEUpdateSplitAndEnque(q6isp::sAEMetaData*, bool, sUpdateUnit*, unsigned int*,
                                             sUpdateUnit*) {
  return 0;
}
void CImageCaptureCore::SlaveAWBGainUpdate(const uint16_t*) {}
int CImageCaptureCore::AeControl(uint32_t, const void*, uint32_t) { return 0; }
void CImageCaptureCore::AEUpdateTrigger(bool) {}
void CImageCaptureCore::CaptureRequestProcess() {}
void CImageCaptureCore::ComputeBLC() {}
void CImageCaptureCore::HDRSlinCurveUpdate(const sSensorHDRInfo*) {}
void CImageCaptureCore::HDRConfigUpdate(uint32_t) {}
void CImageCaptureCore::ComputeCameraCalData() {}
