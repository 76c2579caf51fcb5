// The colour back-end tile buffers "ClrBeTile" (two, shared by every channel) and the memory-cache
// stream 1 that backs them on the host. Each channel that asks sets its bit in
// clrBeTileChannelMask; the buffers go when the last of those channels stops, or with the graph.
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/clr_be_tiles";

constexpr uint32_t kTileStream = 1;
/// The rotation the memory-cache size allows for, in degrees.
constexpr double kTileAngle = 1.0;

}  // namespace

using namespace imageflow_q8;

int CImageFlowQ8::RequestClrBeTileBuffers(size_t ch, uint32_t width, uint32_t lines, uint32_t tile,
                                          eCIspOutputFormats format) {
  clrBeTileChannelMask |= uint64_t{1} << ch;
  const ClrBeTilePlan plan = PlanClrBeTiles(width, lines, format, PixelBitCountGet(format),
                                            mpAlgoControl->MaxInputTileLinesGet(ch, tile));
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const int result = FillDiscretePool(
      DiscretePool(Q8BUFFPOOL_CLRBE_TILE), vrn::Geometry(plan.planes.data(), plan.planes.size()),
      &plan.compression, Tag("TILE"), common.clrBeTileBuffer, common.clrBeTileBufCount,
      kImageFlowClrBeTileBuffers, DbgLevelGet(), [](int level, long size, int index) {
        VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                   "Shared Malloc failed for ClrBe Tile buf: mallocSize=%ld, %dth buffer", size,
                   index);
      });
  const uint32_t m = ComputeClrBeTileM$Size(plan.lineBytes, lines, format, kTileAngle);
  return RequestMCache(kTileStream, m, result);
}

// The pool is emptied before the memory goes, so that no filter still holds a buffer over it.
int CImageFlowQ8::ReleaseClrBeTileBuffers() {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const vrn::PlaneFormat none[2]{};
  ReleaseDiscretePool(DiscretePool(Q8BUFFPOOL_CLRBE_TILE), vrn::Geometry(none, 2),
                      common.clrBeTileBuffer, common.clrBeTileBufCount);
  return ReleaseMCache(kTileStream, true);
}
