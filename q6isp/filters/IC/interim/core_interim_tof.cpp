// Stand-ins of raw reprocessing's steps of the core capture filter, until their own sources join
// the filter's library: each answers as a filter without a reprocessing request would. Their owner
// deletes this file with the CMake block that builds it.
#include "q6isp/filters/IC/CImageCaptureCore.h"

int CImageCaptureCore::RawImageProcessIOSetup() { return 0; }
int CImageCaptureCore::RawImageProcessSizeSetup() { return 0; }
int CImageCaptureCore::RawInputTrigger() { return 0; }
int CImageCaptureCore::RawProcessingDone() { return 0; }
int CImageCaptureCore::RawImageProcess(CBuffer*, CBuffer*, CBuffer*, CBuffer*) { return 0; }
