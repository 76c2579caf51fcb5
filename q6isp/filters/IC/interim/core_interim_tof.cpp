// Stand-ins of the replay, reprocessing and time-of-flight members of the core capture filter,
// until their own sources join the filter's library: each answers as a filter without a replay
// or a time-of-flight sequence would. Their owner deletes this file with the CMake block that
// builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

const sCFSMElem CImageCaptureCore::icFSMDefinitionReplay[] = {
    fsm::Begin("FSMReplay"),
    fsm::State(0, "Idle"),
    fsm::End(),
};
int CImageCaptureCore::SetTofBankOverride(uint32_t, bool) { return 0; }
int CImageCaptureCore::RawImageProcessIOSetup() { return 0; }
int CImageCaptureCore::RawImageProcessSizeSetup() { return 0; }
int CImageCaptureCore::RawInputTrigger() { return 0; }
int CImageCaptureCore::RawProcessingDone() { return 0; }
int CImageCaptureCore::ReplayFrameMetaInputSetup() { return 0; }
int CImageCaptureCore::ReplayFrameRawInputSetup() { return 0; }
int CImageCaptureCore::ReplayFrameTrigger() { return 0; }
int CImageCaptureCore::ReplayStart() { return 0; }
int CImageCaptureCore::ReplayStop() { return 0; }
int CImageCaptureCore::ReplayGetDMAInputIndex() { return -1; }
int CImageCaptureCore::InputSourceGet(int) { return 255; }
uint32_t CImageCaptureCore::ReplayFrameCountGet() const { return 0; }
bool CImageCaptureCore::TofFrameSeqActiveGet() const { return false; }
int CImageCaptureCore::RawImageProcess(CBuffer*, CBuffer*, CBuffer*, CBuffer*) { return 0; }
bool CImageCaptureCore::ReplayActive() const { return false; }
void CImageCaptureCore::TofFrameSeqInit() {}
void CImageCaptureCore::TofFrameSeqReset(bool) {}
void CImageCaptureCore::TofFrameSeqOnFrameDone() {}
bool CImageCaptureCore::IsDnlActive() const { return false; }
void CImageCaptureCore::TofStartInternalFSyncTimer() {}
void CImageCaptureCore::TofOnFakeFSyncTimer() {}
