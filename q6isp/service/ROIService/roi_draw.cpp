// Drawing the newest detections and the displays' overlays into an output frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/service/ROIService/roi_overlay.h"
#include "vrn/buffer/CBuffer.h"

using roi_overlay::Canvas;
using roi_overlay::ColourOf;
using roi_overlay::NormRect;

namespace {

/// Faces and objects scoring below this are not drawn.
constexpr float kMinimumScore = -200.0f;
/// A detection older than this many ms of time code is not drawn.
constexpr uint64_t kDetectionAgeMs = 1000;
constexpr uint64_t kTicksPerMs = 6000;
/// An overlay node older (or newer) than this many µs is not drawn.
constexpr int64_t kOverlayAgeUs = 999'999;
constexpr size_t kLabelCharacters = 14;

NormRect RectOf(const _sWindowtem& w) { return {w.x, w.y, w.width, w.height}; }

void DrawFace(const Canvas& canvas, const _sROIItem& face, uint32_t selector, bool secondary,
              uint32_t xOffset, uint32_t yOffset) {
  char label[kLabelCharacters + 1];
  (void)std::snprintf(label, sizeof(label), "F %u", static_cast<unsigned>(face.identifier));
  const float width = static_cast<float>(canvas.width);
  const float height = static_cast<float>(canvas.height);
  const int64_t baseline = base::SaturateCast<int32_t>(face.overlay.y * height) + int64_t{yOffset};
  const int64_t column = base::SaturateCast<int32_t>(face.overlay.x * width) + int64_t{xOffset};
  const roi_overlay::Yuv colour = ColourOf(face.faceColour);
  roi_overlay::DrawLabel(canvas, colour, label, baseline, column,
                         roi_overlay::LabelScale(canvas.height));
  roi_overlay::OutlineRect(canvas, colour, xOffset, yOffset, RectOf(face.face));
  if (secondary && face.haveFace != 0) {
    const _sWindowtem& second = selector != 0 ? face.overlay : face.faceAlt;
    roi_overlay::OutlineRect(canvas, ColourOf(face.secondColour), xOffset, yOffset, RectOf(second));
  }
}

void DrawObject(const Canvas& canvas, const _sROIItemObject& object, uint32_t selector,
                uint32_t xOffset, uint32_t yOffset) {
  const _sWindowtem& rect = selector == 0 ? object.rect : object.overlay;
  roi_overlay::OutlineRect(canvas, ColourOf(object.colour), xOffset, yOffset, RectOf(rect));
}

}  // namespace

// In µs of the time code's low 32 bits, which wrap every 715 s.
bool CROIService::OverlayCurrent(uint64_t stamp) {
  const uint64_t now = IspTimeCodeGet();
  if (stamp == 0 || now < stamp) return false;
  const int64_t nowUs = ClockToMicroSecondConvert(base::Low32(now));
  const int64_t stampUs = ClockToMicroSecondConvert(base::Low32(stamp));
  return std::abs(nowUs - stampUs) <= kOverlayAgeUs;
}

bool CROIService::StreamAndTagMatch(uint32_t stream, uint32_t tag) const {
  return (stream == 0 || stream == overlayStream) && tag == overlayTag;
}

bool CROIService::CopyNewest(_eROIIndex kind, uint32_t channel, _sROIInfoNode& node) {
  uint64_t newest = 0;
  {
    CScopedLock guard(lock);
    const History& ring = *rings[kind][channel];
    if (ring.Empty()) return false;
    newest = ring.WriteCount() - 1;
  }
  CScopedLock guard(lock);
  const History& ring = *rings[kind][channel];
  if (!ring.IsReadable(newest)) return false;
  node = ring.At(newest);
  return true;
}

void CROIService::DrawLatestRect(_eROIIndex kind, CBuffer* buffer, int32_t width, int32_t height,
                                 uint32_t channel, uint32_t stream, uint32_t xOffset,
                                 uint32_t yOffset, uint32_t tag) {
  if (kind >= kROIIndexCount || channel >= kChannels) return;
  if ((overlayMask & (uint32_t{1} << kind)) == 0 || buffer == nullptr ||
      !StreamAndTagMatch(stream, tag)) {
    return;
  }
  CScopedLock drawing(drawLock);
  _sROIInfoNode& node = drawNode;
  if (!CopyNewest(kind, channel, node)) return;
  if ((IspTimeCodeGet() - node.timestamp) / kTicksPerMs >= kDetectionAgeMs ||
      node.historyChannel != channel) {
    return;
  }
  const Canvas canvas = roi_overlay::CanvasOf(*buffer, width, height);
  const bool secondary = overlaySecondary != 0;
  const uint32_t faces = std::min<uint32_t>(node.faceCount, _sROIInfoNode::kFaces);
  for (uint32_t i = 0; i < faces; ++i) {
    const _sROIItem& face = node.faces[i];
    if (face.confidence >= kMinimumScore) {
      DrawFace(canvas, face, node.rectSelector, secondary, xOffset, yOffset);
    }
  }
  if (secondary) {
    const uint32_t objects = std::min<uint32_t>(node.objectCount, _sROIInfoNode::kObjects);
    for (uint32_t i = 0; i < objects; ++i) {
      const _sROIItemObject& object = node.objects[i];
      if (object.score >= kMinimumScore && object.valid != 0) {
        DrawObject(canvas, object, node.rectSelector, xOffset, yOffset);
      }
    }
  }
  buffer->WriteBack();
}

void CROIService::Display(eDisplayID display, uint32_t channel, CBuffer* buffer, int32_t width,
                          int32_t height, uint32_t stream, uint32_t xOffset, uint32_t yOffset,
                          uint32_t tag) {
  if (display >= kDisplayCount || channel >= kChannels) return;
  if (buffer == nullptr || (overlayMask & (uint32_t{1} << (8 + display))) == 0 ||
      !StreamAndTagMatch(stream, tag)) {
    return;
  }
  CScopedLock drawing(drawLock);
  sROIDisplayNode& node = drawDisplayNode;
  {
    CScopedLock guard(lock);
    node = displayNodes[display][channel];
  }
  if (!OverlayCurrent(node.timestamp)) return;
  const Canvas canvas = roi_overlay::CanvasOf(*buffer, width, height);
  const uint32_t count = std::min(node.count, sROIDisplayNode::kMaxEntries);
  for (uint32_t i = 0; i < count; ++i) {
    const sROIDisplayNode::Entry& entry = node.entries[i];
    if (entry.width == 0.0f || entry.height == 0.0f) continue;
    roi_overlay::OutlineRect(canvas, ColourOf(entry.colour), xOffset, yOffset,
                             {entry.x, entry.y, entry.width, entry.height});
  }
  buffer->WriteBack();
}

void CROIService::DisplayAll(uint32_t channel, CBuffer* buffer, int32_t width, int32_t height,
                             uint32_t stream, uint32_t xOffset, uint32_t yOffset, uint32_t tag) {
  for (const eDisplayID display : {DISPLAY_AF_WINDOWS, DISPLAY_PDAF, DISPLAY_FOCUS_ROI,
                                   DISPLAY_KEYPOINTS, DISPLAY_AE_OBJECTS}) {
    Display(display, channel, buffer, width, height, stream, xOffset, yOffset, tag);
  }
  SaliencyDisplay(channel, buffer, width, height, stream, xOffset, yOffset);
}
