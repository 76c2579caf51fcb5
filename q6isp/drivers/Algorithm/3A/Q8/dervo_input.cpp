// The tracker's input side: the detector's latest node of faces and bodies from the
// region-of-interest service, moved into the asking channel's processing window, and the mapping
// of its rectangles into the statistics window.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace {
// Without the window service the rectangle stays as it was, so callers get the unscaled one and no
// error. The service gets the same local as both rectangle arguments, and the result is copied
// back field by field.
void Zoom(_sWindowtem* rectangle, float factor) {
  if (CProcWindowService::instance == nullptr) return;
  sFloatRect r{rectangle->x, rectangle->y, rectangle->width, rectangle->height};
  CProcWindowService::instance->MapRawNormalizedRect(factor, r, r);
  *rectangle = {r.x, r.y, r.width, r.height};
}
}  // namespace

// Fills the node and returns 0, or zeroes it and returns a non-zero status, so a failed call
// leaves no faces or bodies from an earlier read. The factors f0 to f3 are only passed on to
// normalizeWindow.
int getDpmNode(_sROIInfoNode* node, int channel, int /*ignored*/, int fdChannel, float f0, float f1,
               float f2, float f3) {
  if (CROIService::instance == nullptr) {
    std::memset(node, 0, sizeof(*node));
    return -1;
  }
  // Without a configurator the channel counts as its own master.
  size_t master = static_cast<size_t>(channel);
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    master = configurator->MasterChannelGet(static_cast<uint32_t>(channel));
  }
  size_t fdCh = static_cast<size_t>(channel);
  // An fdChannel of zero or more wins over the configuration. Otherwise a set bit for this channel
  // in the shared mask selects the master, and a clear bit leaves the channel's own detector. With
  // channel 4, fdChannel -1, mask 0x10 and master 0, fdCh becomes 0.
  if (fdChannel >= 0) {
    fdCh = static_cast<size_t>(fdChannel);
  } else if (CSystemConfigurator::instance != nullptr &&
             ((CSystemConfigurator::instance->SharedFDChannelMaskGet() >> channel) & 1) != 0) {
    fdCh = master;
  }
  DERVO_LOG(dervo_flags::kAssociation, "%s: masterCamCh=%zu , curCh=%d => fdCh=%zu\n", "getDpmNode",
            master, channel, fdCh);

  uint64_t index = 0;
  uint64_t found = 0;
  bool flag = false;
  int status = CROIService::instance->GetIndexByTs(ROI_INDEX_FD, 0, index, found, flag,
                                                   static_cast<uint32_t>(fdCh));
  if (status == 0) {
    status = CROIService::instance->GetByIndex(ROI_INDEX_FD, index, *node,
                                               static_cast<uint32_t>(fdCh), false);
  }
  // Either call can fail, and the second may have touched the node, so it is cleared here for
  // both.
  if (status != 0) {
    std::memset(node, 0, sizeof(*node));
    return status;
  }
  // Rectangles read from the channel's own detector are already in its window and need no mapping.
  if (fdCh != static_cast<size_t>(channel)) {
    // The counts are data from the service, so they are capped at the array sizes before they
    // bound the loops. The counts in the node itself are not changed.
    const uint32_t faces = std::min<uint32_t>(node->faceCount, _sROIInfoNode::kFaces);
    const uint32_t objects = std::min<uint32_t>(node->objectCount, _sROIInfoNode::kObjects);
    for (uint32_t i = 0; i < faces; ++i) {
      normalizeWindow(&node->faces[i].face, channel, static_cast<int>(fdCh), f0, f1, f2, f3);
    }
    for (uint32_t i = 0; i < objects; ++i) {
      normalizeWindow(&node->objects[i].rect, channel, static_cast<int>(fdCh), f0, f1, f2, f3);
    }
  }
  return 0;
}

// Moves the rectangle in place from the window of channel b to that of channel a: the target comes
// first, the source second.
void normalizeWindow(_sWindowtem* rectangle, int a, int b, float f0, float f1, float f2, float f3) {
  if (a == b) return;
  if (a == 0 && b == 1) return Zoom(rectangle, f0);
  if (a == 1 && b == 0) return Zoom(rectangle, f1);
  if (a == 0 && b == 4) return Zoom(rectangle, f2);
  if (a == 4 && b == 0) return Zoom(rectangle, f3);
  // Other pairs go through channel 0; a pair with channel 0 that has no factor stays as it is.
  if (a == 0 || b == 0) return;
  // The order matters: first from b to channel 0, then from 0 to a. For a=1 and b=4 this applies
  // f2, then f1. Both inner calls have a 0 in the pair, so the recursion goes no deeper.
  normalizeWindow(rectangle, 0, b, f0, f1, f2, f3);
  normalizeWindow(rectangle, a, 0, f0, f1, f2, f3);
}

// Takes a normalized rectangle through output pixels, one or two crops and a fixed-point scale
// into fractions of the statistics window. On a missing service, size or crop it returns without
// writing the output. The result is not clipped, so it may reach outside 0..1;
// computeObjectAverage does the clipping.
void MapObjectAbsoluteRectToStats(int windowX, int windowY, int windowWidth, int windowHeight,
                                  uint8_t channel, bool skipSecondCrop, uint32_t frameNumber,
                                  uint8_t shiftH, uint8_t shiftV, uint32_t scaleH, uint32_t scaleV,
                                  const _sWindowtem* in, _sWindowtem* out) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return;
  const sProcWindowSize* size =
      service->ProcWindowOutputSizeGet(channel, static_cast<eProcWindowSize>(0), frameNumber);
  const sProcWindowCrop* crop =
      service->ProcWindowAbsoluteCropGet(channel, static_cast<eProcWindowCrop>(0), frameNumber);
  if (size == nullptr || crop == nullptr) return;
  const auto width = static_cast<float>(size->width);
  const auto height = static_cast<float>(size->height);
  // The subtraction is done in 64 bits because a saturated 32-bit position minus a crop origin
  // could overflow. With x 0.5, width 4000 and crop origins 100 and 50, px is 2000 - 100 - 50 =
  // 1850.
  int64_t px = int64_t{base::SaturateCast<int32_t>(in->x * width)} - crop->x;
  int64_t py = int64_t{base::SaturateCast<int32_t>(in->y * height)} - crop->y;
  if (!skipSecondCrop) {
    const sProcWindowCrop* second =
        service->ProcWindowAbsoluteCropGet(channel, static_cast<eProcWindowCrop>(1), frameNumber);
    if (second == nullptr) return;
    px -= second->x;
    py -= second->y;
  }
  // The shifted scale is a factor in units of 1/65536. Shifting a 32-bit value by 32 or more is
  // undefined, so such shifts give 0. A scale of 524288 with shift 4 gives 32768, a factor of 0.5:
  // px 1850 becomes 925, and with windowX 125 and windowWidth 1600 the result is 0.5.
  const auto sx = static_cast<float>(shiftH < 32 ? scaleH >> shiftH : 0);
  const auto sy = static_cast<float>(shiftV < 32 ? scaleV >> shiftV : 0);
  // Sizes are scaled but take no crop offset, since a crop moves only the origin.
  const float boxWidth = static_cast<float>(base::SaturateCast<int32_t>(in->width * width));
  const float boxHeight = static_cast<float>(base::SaturateCast<int32_t>(in->height * height));
  const auto ww = static_cast<float>(windowWidth);
  const auto wh = static_cast<float>(windowHeight);
  // A zero window gives infinities, which measure as an empty rectangle.
  *out = {.x = (sx * static_cast<float>(px) / 65536.0f - static_cast<float>(windowX)) / ww,
          .y = (sy * static_cast<float>(py) / 65536.0f - static_cast<float>(windowY)) / wh,
          .width = sx * boxWidth / 65536.0f / ww,
          .height = sy * boxHeight / 65536.0f / wh};
}
