// Stand-ins of the black-level, calibration and flash members of the core capture filter, until
// their own sources join the filter's library: each answers as a filter without that concern
// would. Their owner deletes this file with the CMake block that builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

const sCFSMElem CImageCaptureCore::icFSMDefinitionFlash[] = {
    fsm::Begin("FSMFlashCore"),
    fsm::State(0, "Off"),
    fsm::End(),
};
void CImageCaptureCore::SlaveAWBGainUpdate(const q6isp::sSlaveCameraAWBParam*) {}
void CImageCaptureCore::ComputeBLC() {}
void CImageCaptureCore::HDRSlinCurveUpdate(const sSensorHDRInfo*) {}
void CImageCaptureCore::ComputeCameraCalData() {}
