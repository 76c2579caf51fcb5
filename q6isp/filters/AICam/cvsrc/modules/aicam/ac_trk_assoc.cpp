// The association of tracked objects with the detections of a frame (`acTrkObjectAssocTrkDet`),
// and the exemplar crop every object is sized with. Boxes are compared in frame pixels, x to
// x + width; the overlap measures are the detection suppression's.
//
// Invariants: on return no object is lost, at most `capacity` objects are kept (new tracks take
// only the records left free), new tracks come first, then the matched objects, then the rest,
// each group in its earlier order.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

/// The smaller area below which a face pair's containment is not measured.
constexpr float kAreaFloor = 1.1920929e-07f;
/// A face detection of this confidence is the detector's weakest.
constexpr int32_t kWeakestConfidence = 1;

/// The work buffer, carved into the association's arrays for up to `count` rows and columns.
class AssocWork {
 public:
  bool Carve(void* work, size_t size, uint32_t count) {
    if (work == nullptr || size < acTrkObjectAssocWorkSize(count)) return false;
    next_ = static_cast<uint8_t*>(work);
    cost = Take<float>(size_t{count} * count);
    costCopy = Take<float>(size_t{count} * count);
    assignment = Take<uint32_t>(count);
    objectColumn = Take<uint32_t>(count);
    order = Take<uint32_t>(count);
    ages = Take<AgeEntry>(count);
    candidates = Take<AcDetRect>(count);
    flags = Take<uint8_t>(count);
    slotUsed = Take<uint8_t>(count);
    munkres = Take<uint8_t>(bmMunkresWorkSize(count));
    munkresSize = bmMunkresWorkSize(count);
    return true;
  }

  struct AgeEntry {
    uint32_t age;
    uint32_t object;
  };

  float* cost;
  float* costCopy;
  uint32_t* assignment;    ///< Per column (detection), its row (object).
  uint32_t* objectColumn;  ///< Per row, its column.
  uint32_t* order;
  AgeEntry* ages;
  AcDetRect* candidates;  ///< New-track candidates; the merge count names the detection.
  uint8_t* flags;
  uint8_t* slotUsed;
  uint8_t* munkres;
  size_t munkresSize;

 private:
  template <typename T>
  T* Take(size_t count) {
    const auto at = (reinterpret_cast<uintptr_t>(next_) + alignof(T) - 1) & ~(alignof(T) - 1);
    next_ = reinterpret_cast<uint8_t*>(at + count * sizeof(T));
    return reinterpret_cast<T*>(at);
  }

  uint8_t* next_ = nullptr;
};

/// Descending age.
int OlderFirst(const void* first, const void* second) {
  const auto* a = static_cast<const AssocWork::AgeEntry*>(first);
  const auto* b = static_cast<const AssocWork::AgeEntry*>(second);
  return a->age < b->age ? 1 : a->age > b->age ? -1 : 0;
}

/// Exchanges two objects in place, a word at a time.
void SwapObjects(AcTrkObject* a, AcTrkObject* b) {
  if (a == b) return;
  auto* x = reinterpret_cast<uint8_t*>(a);
  auto* y = reinterpret_cast<uint8_t*>(b);
  for (size_t at = 0; at < sizeof(AcTrkObject); at += sizeof(uint32_t)) {
    uint32_t u, v;
    std::memcpy(&u, x + at, sizeof u);
    std::memcpy(&v, y + at, sizeof v);
    std::memcpy(x + at, &v, sizeof v);
    std::memcpy(y + at, &u, sizeof u);
  }
}
static_assert(sizeof(AcTrkObject) % sizeof(uint32_t) == 0);

/// Puts objects[order[k]] at k, for k below `count`, by exchanges.
void Permute(AcTrkObject* objects, const uint32_t* order, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    // Where the wanted object is now: earlier exchanges moved it from below k.
    uint32_t from = order[k];
    while (from < k) from = order[from];
    SwapObjects(&objects[k], &objects[from]);
  }
}

/// A fresh track from a detection.
void StartTrack(AcTrkObject* object, const AcFace& detection, const AcRect& crop, float ratio,
                uint32_t* nextTrackId) {
  std::memset(object, 0, sizeof *object);
  object->slot = -1;
  object->maxScore = -FLT_MAX;
  object->face = detection;
  object->face.id = (*nextTrackId)++;
  object->exemplarCrop = crop;
  object->contextRatio = ratio;
  object->age = 1;
}

/// Step 1: without tracked objects every usable detection starts a track.
uint32_t StartFromDetections(AcTrkObject* objects, uint32_t capacity, const AcFace* detections,
                             uint32_t detectionCount, const AcTrkObjectAssocParams& params,
                             float cropLimit, uint32_t* nextTrackId) {
  uint32_t count = 0;
  for (uint32_t j = 0; j < detectionCount && count < capacity; ++j) {
    AcRect crop;
    float ratio;
    if (detections[j].confidence == kWeakestConfidence) continue;
    if (!acTrkObjectExemplarCrop(detections[j], params, cropLimit, &crop, &ratio)) continue;
    StartTrack(&objects[count++], detections[j], crop, ratio, nextTrackId);
  }
  return count;
}

/// An unmatched object ages; it is lost once it has gone unmatched for its class's maximum age.
void AgeUnmatched(AcTrkObject* object, bool detectorFrame, const AcTrkObjectAssocParams& params) {
  if (detectorFrame) ++object->framesSinceMatch;
  const uint32_t maxAge = params.maxAge[acTrkObjectClass(object->face.type)];
  object->status = object->framesSinceMatch >= maxAge ? kAcTrkStatusLost : kAcTrkStatusCarried;
}

/// Step 2: objects but no detections.
void CarryAll(AcTrkObject* objects, uint32_t count, bool detectorFrame,
              const AcTrkObjectAssocParams& params) {
  for (uint32_t i = 0; i < count; ++i) {
    objects[i].face.carried = 1;
    AgeUnmatched(&objects[i], detectorFrame, params);
  }
}

float PairCost(const AcFace& object, const AcFace& detection, const AcTrkObjectAssocParams& p) {
  const AcDetRect a = acTrkPixelBox(object);
  const AcDetRect b = acTrkPixelBox(detection);
  if (object.type == kAcFaceType && detection.type == kAcFaceType) {
    const float smaller = std::min(acDetRectArea(a), acDetRectArea(b));
    if (smaller < kAreaFloor) return 1.0f;
    return 1.0f - acDetRectIntersection(a, b) / smaller;
  }
  const float iou = acDetRectIoU(a, b);
  const bool comparable = object.type != kAcFaceType && detection.type == object.type;
  return comparable || iou > p.costOverlap ? 1.0f - iou : 1.0f;
}

/// Step 3: rows objects, columns detections, squared with filler of cost 2.
void BuildCostMatrix(const AcTrkObject* objects, uint32_t objectCount, const AcFace* detections,
                     uint32_t detectionCount, uint32_t n, const AcTrkObjectAssocParams& params,
                     float* cost) {
  for (uint32_t i = 0; i < n; ++i) {
    float* row = cost + size_t{i} * n;
    for (uint32_t j = 0; j < n; ++j) {
      const bool real = i < objectCount && j < detectionCount;
      row[j] = real ? PairCost(objects[i].face, detections[j], params) : kAcTrkFillerCost;
    }
    if (i >= objectCount || objects[i].face.type != kAcFaceType) continue;
    // Among two or more face detections covering a face, a strong one outweighs the weakest.
    uint32_t met = 0;
    bool strong = false;
    for (uint32_t j = 0; j < detectionCount; ++j) {
      if (detections[j].type != kAcFaceType || row[j] >= 1.0f) continue;
      ++met;
      strong = strong || detections[j].confidence > kWeakestConfidence;
    }
    if (met < 2 || !strong) continue;
    for (uint32_t j = 0; j < detectionCount; ++j) {
      const bool weak = detections[j].confidence <= kWeakestConfidence;
      if (detections[j].type == kAcFaceType && weak) row[j] = 1.0f;
    }
  }
}

/// Step 4 for a matched object: it takes the detection, keeping its identifier.
void RefreshFromDetection(AcTrkObject* object, const AcFace& detection,
                          const AcTrkObjectAssocParams& params, float cropLimit) {
  object->framesSinceMatch = 0;
  if (params.refreshFromDetection != 0) {
    const float width =
        params.sizeBlend * object->face.width + (1.0f - params.sizeBlend) * detection.width;
    const float height =
        params.sizeBlend * object->face.height + (1.0f - params.sizeBlend) * detection.height;
    const uint32_t id = object->face.id;
    object->face = detection;
    object->face.id = id;
    object->face.x = detection.x + (detection.width - width) / 2;
    object->face.y = detection.y + (detection.height - height) / 2;
    object->face.width = width;
    object->face.height = height;
    object->face.carried = 1;
  }
  if (!acTrkObjectExemplarCrop(object->face, params, cropLimit, &object->exemplarCrop,
                               &object->contextRatio)) {
    object->status = kAcTrkStatusLost;
  }
}

/// Step 4: matched objects are refreshed, the others age.
void UpdateAssigned(AcTrkObject* objects, uint32_t objectCount, const AcFace* detections,
                    uint32_t detectionCount, uint32_t n, const AssocWork& work,
                    const AcTrkObjectAssocParams& params, float cropLimit) {
  for (uint32_t i = 0; i < n; ++i) work.objectColumn[i] = n;
  for (uint32_t j = 0; j < n; ++j) {
    if (work.assignment[j] < n) work.objectColumn[work.assignment[j]] = j;
  }
  for (uint32_t i = 0; i < objectCount; ++i) {
    AcTrkObject* object = &objects[i];
    object->face.carried = 1;
    object->status = kAcTrkStatusTracked;
    const uint32_t j = work.objectColumn[i];
    const bool matched =
        j < detectionCount && 1.0f - work.costCopy[size_t{i} * n + j] >= params.minSimilarity;
    if (matched) {
      RefreshFromDetection(object, detections[j], params, cropLimit);
    } else {
      AgeUnmatched(object, true, params);
    }
  }
}

/// Step 5: detections left to filler rows that may start tracks, in detection order.
uint32_t CollectCandidates(const AcTrkObject* objects, uint32_t objectCount,
                           const AcFace* detections, uint32_t detectionCount, uint32_t n,
                           const AssocWork& work, const AcTrkObjectAssocParams& params,
                           float cropLimit) {
  uint32_t count = 0;
  for (uint32_t j = 0; j < detectionCount; ++j) {
    const uint32_t row = work.assignment[j];
    if (row < objectCount && row < n) continue;
    AcRect crop;
    float ratio;
    if (!acTrkObjectExemplarCrop(detections[j], params, cropLimit, &crop, &ratio)) continue;
    if (detections[j].confidence <= kWeakestConfidence) continue;
    const AcDetRect box = acTrkPixelBox(detections[j]);
    bool overlapsTrack = false;
    for (uint32_t i = 0; i < objectCount && !overlapsTrack; ++i) {
      overlapsTrack =
          acDetRectIoU(box, acTrkPixelBox(objects[i].face)) > params.newDetectionOverlap;
    }
    if (overlapsTrack) continue;
    AcDetRect& candidate = work.candidates[count++];
    candidate = box;
    candidate.classId = detections[j].type + 1;
    candidate.mergeCount = j;
    candidate.score = static_cast<float>(detections[j].confidence) / 1000.0f;
    candidate.roll = static_cast<float>(detections[j].roll);
    candidate.yaw = static_cast<float>(detections[j].yaw);
  }
  return acRemoveOverlapBoxes(work.candidates, count, params.newDetectionOverlap, work.flags,
                              count);
}

/// Step 6: when the candidates do not fit beside the objects kept, the oldest carried objects
/// give way.
void MakeRoom(AcTrkObject* objects, uint32_t objectCount, uint32_t capacity, uint32_t candidates,
              const AssocWork& work) {
  uint32_t kept = 0;
  uint32_t carried = 0;
  for (uint32_t i = 0; i < objectCount; ++i) {
    kept += objects[i].status != kAcTrkStatusLost;
    if (objects[i].status == kAcTrkStatusCarried) work.ages[carried++] = {objects[i].age, i};
  }
  if (kept + candidates <= capacity) return;
  (void)bmHeapsort(work.ages, carried, sizeof(AssocWork::AgeEntry), OlderFirst);
  for (uint32_t k = 0; k < carried && kept + candidates > capacity; ++k) {
    objects[work.ages[k].object].status = kAcTrkStatusLost;
    --kept;
  }
}

/// Step 7: after the lost objects have left, a track per candidate, in candidate order, while
/// records are free; each takes the lowest free slot.
uint32_t StartCandidateTracks(AcTrkObject* objects, uint32_t kept, uint32_t capacity,
                              const AcFace* detections, uint32_t candidates, const AssocWork& work,
                              const AcTrkObjectAssocParams& params, float cropLimit,
                              uint32_t* nextTrackId) {
  for (uint32_t slot = 0; slot < capacity; ++slot) work.slotUsed[slot] = 0;
  for (uint32_t i = 0; i < kept; ++i) {
    const int32_t slot = objects[i].slot;
    if (slot >= 0 && static_cast<uint32_t>(slot) < capacity) work.slotUsed[slot] = 1;
  }
  uint32_t created = 0;
  for (uint32_t k = 0; k < candidates && kept + created < capacity; ++k) {
    const AcFace& detection = detections[work.candidates[k].mergeCount];
    AcTrkObject* object = &objects[kept + created++];
    AcRect crop{};
    float ratio = 0;
    // The crop succeeded when the candidate was taken; a failure would leave the object as is.
    (void)acTrkObjectExemplarCrop(detection, params, cropLimit, &crop, &ratio);
    StartTrack(object, detection, crop, ratio, nextTrackId);
    uint32_t slot = 0;
    while (slot < capacity && work.slotUsed[slot] != 0) ++slot;
    if (slot < capacity) {
      work.slotUsed[slot] = 1;
      object->slot = static_cast<int32_t>(slot);
    }
  }
  return created;
}

/// Step 8: new tracks first, then the matched objects, then the rest; the objects that were
/// there before grow one frame older (the new ones are of age 1 already).
uint32_t OrderAndAge(AcTrkObject* objects, uint32_t kept, uint32_t created, bool detectorFrame,
                     const AssocWork& work) {
  uint32_t at = 0;
  for (uint32_t k = 0; k < created; ++k) work.order[at++] = kept + k;
  uint32_t matched = 0;
  for (uint32_t i = 0; i < kept; ++i) {
    if (detectorFrame && objects[i].framesSinceMatch == 0) {
      work.order[at++] = i;
      ++matched;
    }
  }
  for (uint32_t i = 0; i < kept; ++i) {
    if (!(detectorFrame && objects[i].framesSinceMatch == 0)) work.order[at++] = i;
  }
  for (uint32_t i = 0; i < kept; ++i) ++objects[i].age;
  Permute(objects, work.order, kept + created);
  return matched;
}

}  // namespace

uint32_t acTrkDropLostObjects(AcTrkObject* objects, uint32_t count) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (objects[i].status == kAcTrkStatusLost) continue;
    if (kept != i) objects[kept] = objects[i];
    ++kept;
  }
  return kept;
}

bool acTrkObjectExemplarCrop(const AcFace& face, const AcTrkObjectAssocParams& params,
                             float cropLimit, AcRect* crop, float* contextRatio) {
  const float w = face.width;
  const float h = face.height;
  const float cx = face.x + w / 2;
  const float cy = face.y + h / 2;
  const float limit = std::min(cropLimit, 2 * std::min(cx, cy));
  if (params.minSizeFactor * std::min(w, h) > limit) return false;
  float pad = params.context * (w + h);
  float side = std::sqrt((w + pad) * (h + pad));
  if (side > limit) {
    // The pad q with (w + q)(h + q) = limit².
    const float discriminant = (w + h) * (w + h) - 4 * (w * h - limit * limit);
    if (discriminant < -0.01f) return false;
    const float r = std::sqrt(std::max(0.0f, discriminant));
    float q = (r - (w + h)) / 2;
    if (pad <= q) q = (-(w + h) - r) / 2;
    if (w + q < 0.01f || h + q < 0.01f) return false;
    pad = q;
    side = std::sqrt((w + pad) * (h + pad));
  }
  *crop = {std::max(0.0f, cx - side / 2), std::max(0.0f, cy - side / 2), side, side};
  *contextRatio = pad / (w + h);
  return true;
}

uint32_t acTrkObjectAssocTrkDet(AcTrkObject* objects, uint32_t objectCount, uint32_t capacity,
                                const AcFace* detections, uint32_t detectionCount,
                                const AcTrkObjectAssocParams& params, float cropLimit,
                                uint32_t* nextTrackId, uint32_t* newCount, uint32_t* matchedCount,
                                void* work, size_t workSize) {
  *newCount = 0;
  *matchedCount = 0;
  const bool detectorFrame = detections != nullptr;
  if (!detectorFrame) detectionCount = 0;
  const uint32_t n = std::max(objectCount, detectionCount);
  AssocWork arrays;
  if (objectCount > capacity || !arrays.Carve(work, workSize, std::max(n, capacity))) {
    return objectCount;
  }
  if (objectCount == 0) {
    *newCount = StartFromDetections(objects, capacity, detections, detectionCount, params,
                                    cropLimit, nextTrackId);
    return *newCount;
  }
  uint32_t candidates = 0;
  if (detectionCount == 0) {
    CarryAll(objects, objectCount, detectorFrame, params);
  } else {
    BuildCostMatrix(objects, objectCount, detections, detectionCount, n, params, arrays.cost);
    std::memcpy(arrays.costCopy, arrays.cost, sizeof(float) * n * n);
    (void)bmMunkres(arrays.cost, n, arrays.munkres, arrays.munkresSize, arrays.assignment, n,
                    nullptr);
    UpdateAssigned(objects, objectCount, detections, detectionCount, n, arrays, params, cropLimit);
    candidates = CollectCandidates(objects, objectCount, detections, detectionCount, n, arrays,
                                   params, cropLimit);
    MakeRoom(objects, objectCount, capacity, candidates, arrays);
  }
  const uint32_t kept = acTrkDropLostObjects(objects, objectCount);
  const uint32_t created = StartCandidateTracks(objects, kept, capacity, detections, candidates,
                                                arrays, params, cropLimit, nextTrackId);
  *newCount = created;
  *matchedCount = OrderAndAge(objects, kept, created, detectorFrame, arrays);
  return kept + created;
}
