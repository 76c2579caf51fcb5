// The kept candidates become the frame's faces and objects, in the network input's pixels: first
// the faces above their class's high threshold, then the objects (nine at most, within the
// configuration's result limit), then the faces that pass only the low threshold. A candidate's
// detection number is its 1-based rank among the kept candidates.
#include <algorithm>
#include <cfloat>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNode.h"

namespace {

constexpr uint32_t kAcDetMaxObjects = 9;  ///< One fewer than the result holds.
constexpr uint32_t kAcDetLargestFaceClass = 2;
constexpr uint32_t kAcDetSquareFaceClass = 1;
constexpr uint32_t kAcDetBackgroundClass = 0;
constexpr int32_t kAcDetBestConfidence = 1000;

struct PixelBox {
  float x, y, width, height;
};

/// The box in pixels of a width × height input.
PixelBox Pixels(const AcDetRect& r, float width, float height) {
  return {r.x0 * width, r.y0 * height, (r.x1 - r.x0) * width, (r.y1 - r.y0) * height};
}

/// Class 1's square: the mean of the pixel width and height, about the box's centre.
PixelBox Square(const AcDetRect& r, float width, float height) {
  const float side = ((r.x1 - r.x0) * width + (r.y1 - r.y0) * height) / 2;
  const float centreX = (r.x0 + r.x1) / 2 * width;
  const float centreY = (r.y0 + r.y1) / 2 * height;
  return {centreX - side / 2, centreY - side / 2, side, side};
}

/// How far the score lies above its threshold t, 1 to 1,000.
int32_t Confidence(float score, float t) {
  const int32_t c = base::SaturateCast<int32_t>((score - t) / (1 - t) * 1000 + 0.5f);
  if (c > kAcDetBestConfidence) return kAcDetBestConfidence;
  return c < 2 ? 1 : c;
}

/// Degrees truncated toward zero; with `wrap` a negative angle first gains a turn.
int32_t Degrees(float angle, bool wrap) {
  if (wrap && angle + FLT_EPSILON < 0) angle += 360;
  return base::SaturateCast<int32_t>(angle);
}

}  // namespace

void AcDetNode::WriteResults(uint32_t kept, AcResult* result) const {
  const float width = static_cast<float>(config_.input.width);
  const float height = static_cast<float>(config_.input.height);
  const float* selected = SelectedThresholds();
  const float* high = config_.highScoreThreshold;
  const float* low = config_.lowScoreThreshold;
  const uint32_t limit = std::min(kept, config_.maxResults);

  const auto appendFace = [&](uint32_t i, bool wrap) {
    const AcDetRect& r = candidates_[i];
    const PixelBox box =
        r.classId == kAcDetSquareFaceClass ? Square(r, width, height) : Pixels(r, width, height);
    AcFace& face = result->faces[result->numFaces++];
    face = AcFace{};
    face.id = i + 1;
    face.type = r.classId == kAcDetBackgroundClass ? kAcBackgroundFaceType : kAcFaceType;
    face.x = box.x;
    face.y = box.y;
    face.width = box.width;
    face.height = box.height;
    face.confidence = Confidence(r.score, selected[r.classId]);
    face.yaw = Degrees(r.yaw, wrap);
    face.roll = Degrees(r.roll, wrap);
    face.valid = 1;
    face.square = r.classId == kAcDetSquareFaceClass ? 1 : 0;
    face.carried = 0;
  };

  // Step 8: faces above the high threshold, whichever set is selected.
  for (uint32_t i = 0; i < kept && result->numFaces < kAcMaxFaces; ++i) {
    const AcDetRect& r = candidates_[i];
    if (r.classId <= kAcDetLargestFaceClass && r.score > high[r.classId]) appendFace(i, true);
  }
  // Step 9: objects, while faces and objects stay below the limit.
  if (result->numFaces < limit) {
    for (uint32_t i = 0; i < kept && result->numObjects < kAcDetMaxObjects &&
                         result->numFaces + result->numObjects < limit;
         ++i) {
      const AcDetRect& r = candidates_[i];
      if (r.classId <= kAcDetLargestFaceClass) continue;
      const PixelBox box = Pixels(r, width, height);
      AcObject& object = result->objects[result->numObjects++];
      object = AcObject{.id = i + 1,
                        .type = acDetObjectTypeOfClass(r.classId),
                        .x = box.x,
                        .y = box.y,
                        .width = box.width,
                        .height = box.height,
                        .confidence = Confidence(r.score, selected[r.classId]),
                        .carried = 0};
    }
  }
  // Step 10: faces between the low and the high threshold, their angles unwrapped.
  for (uint32_t i = 0; i < kept && result->numFaces < kAcMaxFaces; ++i) {
    const AcDetRect& r = candidates_[i];
    if (r.classId <= kAcDetLargestFaceClass && !(r.score > high[r.classId]) &&
        r.score > low[r.classId]) {
      appendFace(i, false);
    }
  }
}
