// The classic Q8 layer's replay and raw-reprocessing hooks. No replay or reprocessing input runs on
// this line: the starts and triggers answer -1 (nothing started) and change nothing; stopping has
// nothing to stop.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"

namespace {
constexpr int kNotRunning = -1;
}  // namespace

int CImageCaptureQ8::RawImageProcessIOSetup() { return kNotRunning; }
int CImageCaptureQ8::RawImageProcessSizeSetup() { return kNotRunning; }
int CImageCaptureQ8::RawInputTrigger() { return kNotRunning; }
int CImageCaptureQ8::RawProcessingDone() { return 0; }
int CImageCaptureQ8::ReplayFrameMetaInputSetup() { return kNotRunning; }
int CImageCaptureQ8::ReplayFrameRawInputSetup() { return kNotRunning; }
int CImageCaptureQ8::ReplayFrameTrigger() { return kNotRunning; }
int CImageCaptureQ8::ReplayTriggerSIFRFrame() { return kNotRunning; }
int CImageCaptureQ8::ReplayStart() { return kNotRunning; }
int CImageCaptureQ8::ReplayStop() { return 0; }
