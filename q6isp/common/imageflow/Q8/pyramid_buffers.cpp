// The auxiliary scaler's pyramid: five "AuxsclPyrY" and five "AuxsclPyrUV" buffers of up to four
// levels, and four single-plane "AuxsclPyrScale0" buffers of the full picture, shared by every
// channel. They go when the last started channel stops.

#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/pyramid_buffers";

constexpr size_t kMaxLevels = 4;
}  // namespace

using namespace imageflow_q8;

// The channel is ignored because the pools are shared. A pool that already has its full count is
// left as it is, whatever size, levels or format a later call brings. A failed fill does not stop
// the ones after it; the results are OR-ed, so 0 means that each attempted fill succeeded.
int CImageFlowQ8::RequestAuxsclPYRBuffers(size_t /*ch*/, uint32_t w, uint32_t h, bool withUV,
                                          uint32_t levels, uint32_t format, bool withScale0) {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const PyramidPlan plan = PlanPyramid(w, h, levels, format, withScale0);
  int result = 0;
  // This comes before the early return below, so a request can still add the full picture once the
  // Y and UV pools are complete.
  if (withScale0 && common.pyrScale0BufCount != kImageFlowPyrScale0Buffers) {
    result |= FillDiscretePool(
        DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_SCALE0), vrn::Geometry(&plan.scale0, 1), nullptr,
        Tag("PYR0"), common.pyrScale0Buffer, common.pyrScale0BufCount, kImageFlowPyrScale0Buffers,
        DbgLevelGet(), [](int level, long size, int index) {
          VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                     "Shared Malloc failed for AuxsclPyrScale0 buf: "
                     "mallocSize=%ld, %dth buffer",
                     size, index);
        });
  }
  // Only a shortcut: with five Y buffers, no UV and `withUV` false it is not taken, yet both tests
  // below fail and nothing is allocated.
  if (common.pyrYBufCount == kImageFlowPyrBuffers && common.pyrUVBufCount == kImageFlowPyrBuffers) {
    return result;
  }
  // A count left short by a failed fill passes this test again, so the next request retries.
  if (common.pyrYBufCount < kImageFlowPyrBuffers) {
    result |= FillDiscretePool(DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_Y),
                               vrn::Geometry(plan.y.data(), plan.levels), nullptr, Tag("PYRY"),
                               common.pyrYBuffer, common.pyrYBufCount, kImageFlowPyrBuffers,
                               DbgLevelGet(), [](int level, long size, int index) {
                                 VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                                            "Shared Malloc failed for AuxsclPyrY buf: "
                                            "mallocSize=%ld, %dth buffer",
                                            size, index);
                               });
  }
  // Same bound as for Y, written differently: counts 0 to 4 pass. UV skipped by one request can be
  // added by a later one.
  if (withUV && common.pyrUVBufCount <= kImageFlowPyrBuffers - 1) {
    result |= FillDiscretePool(DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_UV),
                               vrn::Geometry(plan.uv.data(), plan.levels), nullptr, Tag("PYRU"),
                               common.pyrUVBuffer, common.pyrUVBufCount, kImageFlowPyrBuffers,
                               DbgLevelGet(), [](int level, long size, int index) {
                                 VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                                            "Shared Malloc failed for AuxsclPyrUV buf: "
                                            "mallocSize=%ld, %dth buffer",
                                            size, index);
                               });
  }
  return result;
}

// Releases all three pools without looking at their counts, so no channel may still be using them.
// `descrCommon` must exist.
int CImageFlowQ8::ReleaseAuxsclPYRBuffers() {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const vrn::PlaneFormat none[kMaxLevels]{};
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_Y), vrn::Geometry(none, kMaxLevels),
                      common.pyrYBuffer, common.pyrYBufCount);
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_UV), vrn::Geometry(none, kMaxLevels),
                      common.pyrUVBuffer, common.pyrUVBufCount);
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_AUXSCL_PYR_SCALE0), vrn::Geometry(none, 1),
                      common.pyrScale0Buffer, common.pyrScale0BufCount);
  return 0;
}

// A level beyond the pool's planes gives 0: with three planes, level 2 has a stride and level 3
// answers 0.
uint32_t CImageFlowQ8::AuxSclPYRYOutputStrideGet(uint32_t level) const {
  const vrn::Geometry planes = buffPools[Q8BUFFPOOL_AUXSCL_PYR_Y]->GeometryGet();
  return level < planes.size() ? static_cast<uint32_t>(planes[level].stride) : 0;
}

uint32_t CImageFlowQ8::PreviewOutputStrideGet(size_t ch, ePreviewScaler scaler) const {
  // Scaler 1 reads slot 1, scaler 2 slot 3 and any other value slot 0, the video flow slots that
  // `BindDynamicBufferPool` fills for ids 9, 6 and 1.
  const size_t slot = scaler == 1 ? 1 : scaler == 2 ? 3 : 0;
  CBufferPool* const pool = PoolOf(ch, FILTER_VIDEOFLOW, slot);
  if (pool == nullptr) return 0;
  const vrn::Geometry planes = pool->GeometryGet();
  // The first plane's stride stands for the whole picture; 0 means no pool or no planes yet.
  return planes.empty() ? 0 : static_cast<uint32_t>(planes[0].stride);
}
