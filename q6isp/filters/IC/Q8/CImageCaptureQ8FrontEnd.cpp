// The classic Q8 layer's front-end hand-overs of a frame: the compressed raw size in the host
// metadata, the AFE-processing route and the vision-resize hand-over.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"

namespace {
/// The vision resize filter's answer.
constexpr auto kVisionResizeSignal = q6isp::capture::eICSemaphore::kHardware28;
}  // namespace

int CImageCaptureQ8::SifCompressedSizeProcess(CBuffer* hostMeta) {
  hw_.SifCompressedSizeProcess(hostMeta);
  return 0;
}

// The route is the frame's: the AFE-processing filter writes it into the record of each frame
// it takes.
int CImageCaptureQ8::AFEProcSetup(const q6isp::sMetaData* meta) {
  if (meta == nullptr) return 0;
  hw_.AFEProcSetup(afe_route::RouteOf(*meta));
  return 0;
}

int CImageCaptureQ8::VisionResizeSetup() {
  hw_.VisionResizeSetup(held_.metadata, held_.hostMetadata, *frameInfo_,
                        SemaphoreGet(kVisionResizeSignal), NextMessageSequence());
  return 0;
}
