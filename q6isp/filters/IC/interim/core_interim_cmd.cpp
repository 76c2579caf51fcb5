// Stand-ins of the start, command, property and discovery members of the core capture filter,
// until their own sources join the filter's library: each answers as a filter without that concern
// would. Their owner deletes this file with the CMake block that builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

uint64_t CImageCaptureCore::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }
int CImageCaptureCore::CmdProcessor(int, size_t, size_t, void*) { return 0; }
int CImageCaptureCore::CaptureDataStart(unsigned int, bool) { return 0; }
int CImageCaptureCore::StartStreaming() { return 0; }
int CImageCaptureCore::StartStreamingSlaveVUpdate(uint32_t) { return 0; }
int CImageCaptureCore::StartStreamingSlave(unsigned int, unsigned int, unsigned int) { return 0; }
int CImageCaptureCore::CaptureDataStartExecute(unsigned int, bool) { return 0; }
int CImageCaptureCore::AttachDevice(eDeviceType, CDeviceDriver*) { return 0; }
int CImageCaptureCore::CmdProcessorCommon(int, size_t, size_t, void*) { return 0; }
int CImageCaptureCore::SifBinParamGet(unsigned int*, unsigned int*) { return 0; }
int CImageCaptureCore::CaptureDataConfig() { return 0; }
unsigned int CImageCaptureCore::PropertyAccess(unsigned int, unsigned int, bool) { return 0; }
int CImageCaptureCore::SensorDiscover() { return 0; }
int CImageCaptureCore::FakeSensorDiscover(uint64_t, const char*, const void*, uint32_t) {
  return 0;
}
int CImageCaptureCore::AutoFocusDiscover(uint64_t, const char*, const void*, unsigned long) {
  return 0;
}
int CImageCaptureCore::StrobeDiscover(uint64_t, const char*) { return 0; }
int CImageCaptureCore::NVStorageDiscover(uint64_t, const char*) { return 0; }
int CImageCaptureCore::LEDDiscover(uint64_t, const char*) { return 0; }
int CImageCaptureCore::ProcessNVStorage() { return 0; }
void CImageCaptureCore::ValidateSifDMAConfig() {}
int CImageCaptureCore::CaptureDataStop(bool) { return 0; }
void CImageCaptureCore::ProcessZoomUpdate(const q6isp::sZoomParam&) {}
void CImageCaptureCore::DevicesDiscover() {}
void CImageCaptureCore::CaptureDataReset() {}
int CImageCaptureCore::StartDeviceStreaming(unsigned int, unsigned int, unsigned short) {
  return 0;
}
void CImageCaptureCore::UpdateCoolDownState() {}
void CImageCaptureCore::UpdateZoomParam() {}
void CImageCaptureCore::UpdateZoomParamForSif() {}
