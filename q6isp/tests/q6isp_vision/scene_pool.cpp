// A pool's free buffer filled from a scene.
#include <algorithm>

#include "q6isp/tests/q6isp_vision/scene_fill.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/os/os.h"

namespace vision_test {

CBuffer* TakeFilled(CBufferPool& pool, const Scene& scene, std::span<const BufferPlane> planes) {
  CBuffer* buffer = pool.Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  for (const BufferPlane& part : planes) {
    if (part.plane >= buffer->Planes().size() ||
        !FillPlane(scene, part.layout, buffer->DataGet(part.plane))) {
      buffer->Release();
      return nullptr;
    }
  }
  for (size_t plane = 0; plane < buffer->Planes().size(); ++plane) {
    size_t payload = 0;
    for (const BufferPlane& part : planes) {
      if (part.plane == plane) payload = std::max(payload, part.layout.size());
    }
    if (payload != 0) buffer->PayloadSet(plane, payload);
  }
  buffer->WriteBack();
  return buffer;
}

}  // namespace vision_test
