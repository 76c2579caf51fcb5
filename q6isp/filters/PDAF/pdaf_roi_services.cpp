// The ROI service and the processing-window service as the PDAF filter asks them: apart from the
// time base, so that the placing of objects stands on these two services alone.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/filters/PDAF/pdaf_services.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace PDAF::services {

namespace {

// The wire fields are unsigned, so a negative size is raised to 0 before the cast; a width of -5
// would otherwise arrive as 4294967291.
q6isp::wire::sBTRect BTRectOf(const Rect& rect) {
  q6isp::wire::sBTRect out{};
  out.x = rect.x;
  out.y = rect.y;
  out.width = static_cast<uint32_t>(std::max(rect.w, 0));
  out.height = static_cast<uint32_t>(std::max(rect.h, 0));
  return out;
}

// The way back from the wire: an unsigned size above the int32_t range is held at its limit
// instead of turning negative.
Rect RectOf(const q6isp::wire::sBTRect& rect) {
  return {rect.x, rect.y, base::SaturateCast<int32_t>(rect.width.get()),
          base::SaturateCast<int32_t>(rect.height.get())};
}

}  // namespace

bool LatestObjects(size_t camera, _sROIInfoNode& node, uint64_t& index) {
  CROIService* roi = CROIService::instance;
  if (roi == nullptr) return false;
  const auto ch = static_cast<uint32_t>(camera);
  uint64_t found = 0;
  bool flag = false;
  // The order counts: the first call fills `index` and the second reads the node at it. If the
  // lookup fails, && leaves the node read undone.
  return roi->GetIndexByTs(ROI_INDEX_FD, 0, index, found, flag, ch) == 0 &&
         roi->GetByIndex(ROI_INDEX_FD, index, node, ch, false) == 0;
}

// True says that the service was there to be asked; no result of the call itself is passed on.
bool Saliency(size_t camera, sROISaliencyNode& node) {
  CROIService* roi = CROIService::instance;
  if (roi == nullptr) return false;
  roi->SaliencyGetNode(static_cast<uint32_t>(camera), node);
  return true;
}

void DisplayNodeSet(size_t channel, uint32_t display, const sROIDisplayNode& node) {
  if (CROIService::instance == nullptr) return;
  CROIService::instance->DisplaySetNode(static_cast<uint32_t>(channel),
                                        static_cast<eDisplayID>(display), node);
}

bool WindowSizeGet(size_t channel, uint32_t kind, uint32_t frame, WindowSize& size) {
  // `kind` is checked before the cast below, so a number past the last window kind doesn't reach
  // the service as an enum value.
  if (CProcWindowService::instance == nullptr || kind > kProcWindowSizeLast) return false;
  const sProcWindowSize* window = CProcWindowService::instance->ProcWindowOutputSizeGet(
      static_cast<uint8_t>(channel), static_cast<eProcWindowSize>(kind), frame);
  if (window == nullptr) return false;
  size = {window->width, window->height};
  return true;
}

bool MapRect(size_t channel, uint32_t from, uint32_t to, const Rect& rect, Rect& mapped,
             uint32_t frame) {
  if (CProcWindowService::instance == nullptr) return false;
  // The service writes into a local, so `mapped` keeps its old value when the mapping fails, and
  // the caller may pass one object as both `rect` and `mapped`.
  q6isp::wire::sBTRect out{};
  if (CProcWindowService::instance->MapAbsoluteRect(static_cast<uint8_t>(channel), from, to,
                                                    BTRectOf(rect), out, frame, false) != 0) {
    return false;
  }
  mapped = RectOf(out);
  return true;
}

bool NormalizeRaw(size_t channel, const Rect& rect, q6isp::wire::sCIspRectNormalized& normalized,
                  uint32_t frame) {
  return CProcWindowService::instance != nullptr &&
         CProcWindowService::instance->NormalizeRawRect(static_cast<uint8_t>(channel),
                                                        BTRectOf(rect), normalized, frame) == 0;
}

bool MapToFieldOfView(float scale, q6isp::wire::sCIspRectNormalized& rect) {
  if (CProcWindowService::instance == nullptr) return false;
  // `rect` is both input and result, so the service is handed a copy to read while it writes the
  // original.
  const q6isp::wire::sCIspRectNormalized input = rect;
  CProcWindowService::instance->MapRawNormalizedRect(scale, input, rect);
  return true;
}

}  // namespace PDAF::services
