// The depth engine's block behind "VFlowPDE", taken once and kept for the life of the graph.
#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/engine_buffers";

constexpr size_t kPDEBuffers = 16;
constexpr uint64_t kPDEStride = 1536;
constexpr uint64_t kPDELines = 936;
}  // namespace

using namespace imageflow_q8;

void CImageFlowQ8::AllocatePDEBuffers() {
  // A block already held means the pool is already laid over it, so a repeat call neither takes a
  // second block nor reconfigures the pool.
  if (descrCommon->buffers.pdeBuffer) return;
  // One plane per buffer: 1536 × 936 = 1,437,696 bytes. The stride is 24 × 64, so every line
  // starts as aligned as the plane.
  const vrn::PlaneFormat plane{
      .size = kPDEStride * kPDELines, .alignment = 64, .stride = kPDEStride};
  // Count and geometry must match those given to Configure below.
  const size_t block = CBufferPoolStatic::PoolSizeGet(kPDEBuffers, vrn::Geometry(&plane, 1));
  descrCommon->buffers.pdeBuffer = SharedMalloc(block, Tag("PDE"), kPlainCacheMode);
  VRN_ASSERT_TEXT(descrCommon->buffers.pdeBuffer, "descrCommon->pdeBuffer");
  (void)static_cast<CBufferPoolStatic*>(buffPools[Q8BUFFPOOL_PDE])
      ->Configure(descrCommon->buffers.pdeBuffer, block, kPDEBuffers, vrn::Geometry(&plane, 1));
}
