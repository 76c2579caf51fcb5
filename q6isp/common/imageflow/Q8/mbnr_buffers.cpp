// The multi-scale noise reduction's side-by-side buffers: four "SBSLow" (two planes) and four
// "SBSHigh" (four planes), shared by every channel and sized for the largest input, 4224 x 3176.
// They are backed by the host's memory-cache stream 2 and, once per boot, the multi-scale back end
// is initialised over a scratch block. They go when the last started channel stops.
#include "hal/memory.h"
#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/mbnr_buffers";

constexpr uint32_t kMBNRStream = 2;
constexpr uint32_t kPlanWidth = 4224;
constexpr uint32_t kPlanLines = 3176;

/// The multi-scale back end's one-time set-up runs over a picture of this size, and a scratch
/// block that holds its levels.
constexpr uint32_t kMsBEWidth = 1368;
constexpr uint32_t kMsBELines = 1026;
constexpr size_t kMsBEScratchBytes = 2'823'616;
constexpr size_t kMsBEPlanes = 4;

}  // namespace

using namespace imageflow_q8;

int CImageFlowQ8::RequestMBNRBuffers(size_t ch, uint32_t /*width*/, uint32_t /*lines*/) {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  if (common.sbsLowBufCount == kImageFlowSBSBuffers &&
      common.sbsHighBufCount == kImageFlowSBSBuffers) {
    return 0;
  }
  sMsMbnrM$ConfigInfo five{};
  sMsMbnrM$ConfigInfo two{};
  (void)mpAlgoControl->MsMBNRM$ConfigGet(ch, kPlanWidth, kPlanLines, 5, &five);
  (void)mpAlgoControl->MsMBNRM$ConfigGet(ch, kPlanWidth, kPlanLines, 2, &two);

  const MBNRPlan plan = PlanMBNR(five, two);
  const vrn::Geometry low(plan.low.data(), plan.low.size());
  const vrn::Geometry high(plan.high.data(), plan.high.size());
  int result = 0;
  common.sbsLowBufSize = CBufferPoolDiscrete::BufferSizeGet(low);
  if (FillDiscretePool(DiscretePool(Q8BUFFPOOL_SBS_LOW), low, nullptr, Tag("LOWB"),
                       common.sbsLowBuffer, common.sbsLowBufCount, kImageFlowSBSBuffers,
                       DbgLevelGet(), [](int level, long size, int index) {
                         VRN_LOG_AT(
                             level, vrn::kErrorLevel, vrn::prefix::kError,
                             "Shared Malloc failed for SBSLow buf: mallocSize=%ld, %dth buffer",
                             size, index);
                       }) != 0) {
    result = -1;
  }
  common.sbsHighBufSize = CBufferPoolDiscrete::BufferSizeGet(high);
  if (FillDiscretePool(DiscretePool(Q8BUFFPOOL_SBS_HIGH), high, nullptr, Tag("HIGB"),
                       common.sbsHighBuffer, common.sbsHighBufCount, kImageFlowSBSBuffers,
                       DbgLevelGet(), [](int level, long size, int index) {
                         VRN_LOG_AT(
                             level, vrn::kErrorLevel, vrn::prefix::kError,
                             "Shared Malloc failed for SBSHigh buf: mallocSize=%ld, %dth buffer",
                             size, index);
                       }) != 0) {
    result = -1;
  }

  // With "SBSLow" already complete, its share of the sum is one buffer of the size it would have.
  const auto m = static_cast<uint32_t>(common.sbsHighBufSize + common.sbsLowBufSize);
  result = RequestMCache(kMBNRStream, m, result);
  InitMsBEOnce(ch);
  return result;
}

CBufferPoolDiscrete* CImageFlowQ8::DiscretePool(size_t poolId) const {
  return static_cast<CBufferPoolDiscrete*>(buffPools[poolId]);
}

void CImageFlowQ8::InitMsBEOnce(size_t ch) {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  if (configurator == nullptr || !configurator->IsMsBEInitRequried()) return;
  sMsMbnrM$ConfigInfo info{};
  (void)mpAlgoControl->MsMBNRM$ConfigGet(ch, kMsBEWidth, kMsBELines, 5, &info);
  void* const scratch = _vrnMalloc(kMsBEScratchBytes);
  if (scratch == nullptr) return;

  const uint64_t bus = hal::BusAddressOf(scratch).value_or(hal::BusAddress{}).value();
  const uint64_t aligned = RoundUp<uint64_t>(bus, 64);
  VRN_ASSERT_TEXT(aligned < (uint64_t{1} << 32), "MsBE scratch below 4 GiB");
  sMsBEInitParam param{};
  param.planeCount = info.levels < kMsBEPlanes ? info.levels : kMsBEPlanes;
  param.mainSize = info.bytes[5] * info.extraHeight;
  for (size_t i = 0; i < param.planeCount; ++i) {
    param.planeSizes[i] = info.bytes[i + 1] * info.heights[i + 1];
    param.planeAddresses[i] = aligned;
  }
  // The block's register holds 32 bits: the scratch block must lie below 4 GiB.
  param.mainAddress = static_cast<uint32_t>(aligned);
  param.width = kMsBEWidth / 2;
  param.height = kMsBELines / 2;
  configurator->MsBEInit(&param);
  _vrnFree(scratch);
}

int CImageFlowQ8::ReleaseMBNRBuffers() {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const vrn::PlaneFormat none[4]{};
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_SBS_LOW), vrn::Geometry(none, 2), common.sbsLowBuffer,
                      common.sbsLowBufCount);
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_SBS_HIGH), vrn::Geometry(none, 4),
                      common.sbsHighBuffer, common.sbsHighBufCount);
  return ReleaseMCache(kMBNRStream, false);
}
