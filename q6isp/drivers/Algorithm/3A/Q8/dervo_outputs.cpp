// What the tracker shows of itself: the overlay on the region-of-interest display, the body debug
// record of the frame and the table print.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

using q6isp::sBodyDebug;

namespace {
constexpr float kBodyShrink = 0.95f;   ///< Of an overlay body box, about its centre.
// One sixteenth, which turns a length in tiles into a fraction of the 16-tile grid.
constexpr float kSideScale = 0.0625f;  ///< A tile side in grid units.

uint32_t Scaled1024(float value) { return base::SaturateCast<uint32_t>(value * 1024.0f); }
}  // namespace

// Rebuilds the entries of overlay_ from the tracked objects and hands the node to the display.
// Returns 0 also when the overlay flag is off, and -1 when a service is missing, in which case the
// display is not updated.
int CDervoAETracking::sendObjectsOnROIService() {
  if ((dervoDebugFlags() & dervo_flags::kOverlay) == 0) return 0;
  overlay_.timestamp = timestamp_;
  overlay_.frameNumber = frameNumber_;
  if (CProcWindowService::instance == nullptr || CROIService::instance == nullptr) return -1;
  const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
      channel_, static_cast<eProcWindowSize>(2), frameNumber_);
  DERVO_LOG(dervo_flags::kAssociation | dervo::kAnyDetail,
            "sendObjectsOnROIService: ch=%d TS=%llu fr=%d \n", channel_,
            static_cast<unsigned long long>(timestamp_), static_cast<int>(frameNumber_));
  uint32_t filled = 0;
  int faces = 0;
  int bodies = 0;
  for (const auto& object : objects_) {
    // Identifier 0 marks an unused slot; the other walks over the table skip it the same way.
    if (object.identifier == 0) continue;
    const bool face = object.type == 0;
    (face ? faces : bodies) += 1;
    // The loop goes on when the node is full, so the warnings show the running count of faces or
    // bodies, including those that did not fit.
    if (filled >= sROIDisplayNode::kMaxEntries) {
      if (face) {
        DERVO_WARN("Too many faces (%d) to be copied to sROIInfoNode\n", faces);
      } else {
        DERVO_WARN("Too many bodies (%d) to be copied to sROIInfoNode\n", bodies);
      }
      continue;
    }
    sROIDisplayNode::Entry& entry = overlay_.entries[filled++];
    if (!face) {
      // A body matched to a detection is drawn with the detection's overlay rectangle, and one
      // without a detection with the tracked rectangle.
      const _sWindowtem r =
          object.objectDetection != nullptr ? object.objectDetection->overlay : object.rectangle;
      // The offset is half of the 5 percent taken off the size, which keeps the centre in place: a
      // width of 0.4 moves x by 0.01 and becomes 0.38.
      entry.x = r.x + 0.025f * r.width;
      entry.y = r.y + 0.025f * r.height;
      entry.width = r.width * kBodyShrink;
      entry.height = r.height * kBodyShrink;
      entry.colour = object.disp == 0 ? dervo_overlay::kVisibleBody : dervo_overlay::kLostBody;
      continue;
    }
    // A face is drawn as a square with the area of its last prediction. A surface of 4 tiles has a
    // side of 2 tiles, or 0.125 of the height. The lower limit of 0 keeps the root defined.
    const float side = std::sqrt(std::max(object.lastPrediction.surface, 0.0f)) * kSideScale;
    const bool known = size != nullptr && size->width != 0 && size->height != 0;
    // Width and height are fractions of different lengths, so the width is corrected by the aspect
    // ratio to look square: at 1920 x 1080 a side of 0.125 gives a width of about 0.07. Without a
    // usable size the side serves for both.
    const float width =
        known ? side * static_cast<float>(size->height) / static_cast<float>(size->width) : side;
    const _sWindowtem& r = object.rectangle;
    // The square is centred on the tracked rectangle, whose own size does not affect the drawn
    // size.
    entry.x = r.x + r.width / 2 - width / 2;
    entry.y = r.y + r.height / 2 - side / 2;
    entry.width = width;
    entry.height = side;
    entry.colour = object.disp == 0 ? dervo_overlay::kVisibleFace : dervo_overlay::kPredictedFace;
    DERVO_LOG(dervo_flags::kAssociation, "Added face[%d]:{ win=%.1f,%.1f+%.2fx%.2f prev=%dx%d\n",
              static_cast<int>(filled - 1), r.x, r.y, r.width, r.height,
              size != nullptr ? static_cast<int>(size->width) : 0,
              size != nullptr ? static_cast<int>(size->height) : 0);
    DERVO_LOG(dervo_flags::kAssociation,
              "  size=%.3f    face[%d]:%.1f,%.1f+%.2fx%.2f => preview=%.1f,%.1f+%.2fx%.2f\n", side,
              static_cast<int>(filled - 1), r.x, r.y, r.width, r.height, entry.x, entry.y,
              entry.width, entry.height);
  }
  // The node is reused between calls and entries past the count may hold older objects, so the
  // count has to be set before the node is handed over.
  overlay_.count = filled;
  CROIService::instance->DisplaySetNode(channel_, DISPLAY_AE_OBJECTS, overlay_);
  return 0;
}

// Sums up the frame in one pass over the objects: visible bodies, visible faces, and lost faces
// whose associated body is still visible. A debug field with no data behind it is left as it was.
void CDervoAETracking::fillBodyDebugMetadata() {
  if (bodyDebug_ == nullptr) return;
  float bodySurface = 0;
  float bodyWeighted = 0;
  float faceSurface = 0;
  float faceWeighted = 0;
  float coreSum = 0;
  uint32_t coreCount = 0;
  float carriedSurface = 0;
  float carriedWeighted = 0;
  bool carried = false;
  // Starting from the opposite extremes lets the first body set all four edges. lowest() is needed
  // for the upper edges because min() of a float is the smallest positive normal value and would
  // hide negative edges.
  float box[4] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (const auto& object : objects_) {
    if (object.identifier == 0) continue;
    if (object.type == 1 && object.disp == 0) {
      // Averages are weighted by surface: 4 tiles at 100 and 12 tiles at 60 give (400 + 720) / 16
      // = 70, not 80.
      bodySurface += object.last.surface;
      bodyWeighted += object.last.average * object.last.surface;
    } else if (object.type == 0 && object.disp == 0) {
      faceSurface += object.last.surface;
      faceWeighted += object.last.average * object.last.surface;
      coreSum += object.last.coreAverage;
      coreCount += object.last.coreCount;
    } else if (object.type == 0 && object.ass != 0) {
      const ts_DervoAE_TrackedObject* body = findBody(object.ass);
      // A lost face counts as carried only while its body is found and visible; otherwise there is
      // no current brightness to borrow.
      if (body == nullptr || body->disp != 0) continue;
      const _sWindowtem& b = body->rectangle;
      carried = true;
      // The box holds left, top, right and bottom edges, not a size, and grows to enclose the
      // bodies of all carried faces.
      box[0] = std::min(box[0], b.x);
      box[1] = std::min(box[1], b.y);
      box[2] = std::max(box[2], b.x + b.width);
      box[3] = std::max(box[3], b.y + b.height);
      carriedSurface += object.lastPrediction.surface;
      // The brightness comes from the body, but its weight is the predicted surface of the face.
      carriedWeighted += body->last.average * object.lastPrediction.surface;
    }
  }
  sBodyDebug& debug = *bodyDebug_;
  // The check guards the division and also keeps the two fields untouched when no visible body has
  // any surface.
  if (bodySurface > 0) {
    debug.bodyArea = Scaled1024(bodySurface);
    debug.bodyAverage = base::SaturateCast<uint32_t>(bodyWeighted / bodySurface);
  }
  if (faceSurface > 0) {
    debug.faceArea = Scaled1024(faceSurface);
    debug.faceAverage = base::SaturateCast<uint32_t>(faceWeighted / faceSurface);
  }
  if (coreCount > 0) {
    debug.faceCore = base::SaturateCast<uint32_t>(coreSum / static_cast<float>(coreCount));
  }
  // The box depends on a carried face being found, not on its surface, so it can be written while
  // the average below is skipped for a zero surface.
  if (carried) {
    for (int k = 0; k < 4; ++k) debug.carriedBodyBox[k] = Scaled1024(box[k]);
  }
  if (carriedSurface > 0) {
    debug.carriedFaceAverage = base::SaturateCast<uint32_t>(carriedWeighted / carriedSurface);
  }
}

void CDervoAETracking::print() const {
  for (int i = 0; i < kEntries; ++i) {
    const ts_DervoAE_TrackedObject& e = objects_[i];
    if (e.identifier == 0) continue;
    const char letter = dervo::CategoryLetter(e.type);
    // A used entry is expected to have a non-zero history. The warning does not stop the loop, so
    // the entry is still printed below.
    if (e.hist == 0)
      DERVO_WARN("ERROR: INVALID HISTORY TRK:[%d]={ID=%4u %c}\n", i, e.identifier, letter);
    DERVO_LOG(dervo_flags::kTable,
              "TRK:[%d]={ID=%4u t=%c frt=%d hist=%4u ass=%3u last={avg:%5.1f (%.1f) core:%5.1f "
              "(%d) at %.1f,%.1f+%.2fx%.2f} disp=%u ms\n",
              i, e.identifier, letter, e.faceDetection != nullptr ? e.faceDetection->frontal : 0,
              e.hist, e.ass, e.last.average, e.last.surface, e.last.coreAverage,
              static_cast<int>(e.last.coreCount), e.rectangle.x, e.rectangle.y, e.rectangle.width,
              e.rectangle.height, static_cast<unsigned>(e.disp));
    // The frontal difference is printed only for a face tied to a body.
    if (e.type == 0 && e.ass != 0) {
      DERVO_LOG(dervo_flags::kTable, "TRK:[%d]: face%03u/body: frontaldiff=%.3f\n", i, e.identifier,
                e.frontaldiff);
    }
  }
}
