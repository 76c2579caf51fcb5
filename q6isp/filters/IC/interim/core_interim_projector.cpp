// Stand-ins of the core filter's projector members, until the projector control serves the core
// line: the rear cameras of the boards that run the core line have no projector strobe, so each
// does what the projector control does without one.
#include "q6isp/filters/IC/CImageCaptureCore.h"

void CImageCaptureCore::ProjectorReset() {}
void CImageCaptureCore::ProjectorInit() {}
void CImageCaptureCore::ProjectorRelease() {}
void CImageCaptureCore::ProjectorMetaUpdate(bool) {}
void CImageCaptureCore::ProjectorBrevantSignal(uint32_t, uint32_t, uint32_t) {}
void CImageCaptureCore::ProjectorDeviceControl(bool, uint32_t) {}
void CImageCaptureCore::PDESafetyUpdate(uint32_t, uint32_t, uint64_t) {}
void CImageCaptureCore::ProjectorFrameStart() {}
void CImageCaptureCore::ProjectorErrorFilter(uint32_t) {}
bool CImageCaptureCore::ProjectorStateActive() const { return false; }
