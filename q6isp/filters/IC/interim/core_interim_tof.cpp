// Stand-ins of the replay's and raw reprocessing's per-frame steps of the core capture filter,
// until their own sources join the filter's library: each answers as a filter without a replay
// would. Their owner deletes this file with the CMake block that builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

int CImageCaptureCore::RawImageProcessIOSetup() { return 0; }
int CImageCaptureCore::RawImageProcessSizeSetup() { return 0; }
int CImageCaptureCore::RawInputTrigger() { return 0; }
int CImageCaptureCore::RawProcessingDone() { return 0; }
int CImageCaptureCore::ReplayFrameTrigger() { return 0; }
int CImageCaptureCore::RawImageProcess(CBuffer*, CBuffer*, CBuffer*, CBuffer*) { return 0; }
