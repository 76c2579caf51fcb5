// The core line's rear group as the graph's creation table makes it.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "q6isp/filters/IC/Q8/wrapper_creators.h"

namespace q6isp::ic {

::CImageCaptureQ8MultiSyncCams* MultiSyncCamsCreate(const char* name, CObject* parent, int priority,
                                                    size_t baseChannel, size_t cameraCount) {
  return new CImageCaptureQ8MultiSyncCams(name, parent, priority, baseChannel, cameraCount);
}

}  // namespace q6isp::ic
