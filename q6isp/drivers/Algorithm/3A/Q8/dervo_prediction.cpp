// What the tracker predicts for the exposure: each face's brightness and area, also for faces the
// detector has just lost (following the exposure change and fading over 400 ms, or 5 s while their
// body stays visible), limited in speed from step to step; and the removal of objects lost too
// long.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"

namespace {
// Both fading times are compared with an object's disp, so they share its unit. They set how fast
// a lost face's surface fades and, in removeDisappeared, how long a lost object keeps its entry.
constexpr uint32_t kFastFadingMs = 400;
constexpr uint32_t kBodyFadingMs = 5000;
constexpr float kLowAverage = 15.0f;  ///< Below it averages move by at most kLowStep.
constexpr float kLowStep = 5.0f;
constexpr float kLogStep = 0.67f;  ///< Largest step of an average, in stops.
constexpr float kSmallSurface = 0.03515f;
constexpr float kSmallSurfaceStep = 0.0703f;
constexpr float kShrink = 0.9f;
constexpr float kGrow = 1.4375f;
constexpr uint32_t kPredictionLogs = dervo_flags::kAssociation | dervo_flags::kPrediction;

/// Running sums of average x surface and surface.
struct Sums {
  float weighted = 0;
  float surface = 0;
  int count = 0;
  void Add(const ts_object_average& m) {
    weighted += m.average * m.surface;
    surface += m.surface;
    ++count;
  }
  // The average is weighted by surface, so a large face counts for more than a small one, while
  // the surface returned is the sum and not a mean. With no surface at all the average is 0
  // instead of a division by zero.
  ts_object_average Mean() const {
    return {.average = surface != 0 ? weighted / surface : 0.0f,
            .surface = surface,
            .coreAverage = 0,
            .coreCount = 0,
            .zero = 0};
  }
};
}  // namespace

// Moves one step from previous towards target, limiting average and surface separately. The bits
// tell which limit acted: 0x1 the low step, 0x2 and 0x4 the average down and up, 0x10 and 0x20 the
// surface down and up, 0x30 the start from almost nothing. The core fields come back as 0.
ts_object_average CDervoAETracking::blendFaceAverageAndWeight(ts_object_average previous,
                                                              ts_object_average target,
                                                              uint8_t* clip) const {
  uint8_t bits = 0;
  // Scaling the old average by the exposure change first means that a jump caused by the exposure
  // itself does not use up the allowed step.
  const float p = previous.average * expoChange_;
  float average = target.average;
  // Dark averages are limited by a difference because a ratio means little near 0, and log2 of 0
  // would be minus infinity.
  if (target.average < kLowAverage || p < kLowAverage) {
    DERVO_LOG(kPredictionLogs,
              "blendFaceAverageAndWeight: one average is 0 (prev=%.2f, tgt=%.2f) allow copy\n", p,
              target.average);
    // If either average is below 0.01 there is nothing to step from or to, so the target is
    // copied: p = 0 and target 200 give 200 at once, whereas p = 10 and target 40 give 15.
    if (p >= 0.01f && target.average >= 0.01f && std::fabs(target.average - p) > kLowStep) {
      average = target.average > p ? p + kLowStep : p - kLowStep;
      bits |= 0x1;
      DERVO_LOG(kPredictionLogs,
                "blendFaceAverageAndWeight: one average is 0 (prev=%.2f, tgt=%.2f) clipped", p,
                target.average);
    }
  } else {
    // The distance is in stops, so brightening and darkening are limited by the same factor,
    // 2^0.67 or about 1.59: p = 100 with target 200 is one stop up and gives about 159.
    const float d = std::log2(target.average) - std::log2(p);
    if (d < -kLogStep) {
      average = p * std::exp2(-kLogStep);
      bits |= 0x2;
    } else if (d > kLogStep) {
      average = p * std::exp2(kLogStep);
      bits |= 0x4;
    }
  }

  float surface = target.surface;
  // Surface changes smaller than 1 pass unlimited, so a long approach by ratio ends with a jump
  // onto the target.
  if (std::fabs(target.surface - previous.surface) >= 1.0f) {
    if (previous.surface <= kSmallSurface) {
      if (target.surface <= kSmallSurface) {
        surface = 0;
      } else if (target.surface > kSmallSurfaceStep) {
        // Growth by a ratio could not leave 0, so a new face starts from this fixed surface. For a
        // target of 16 the steps are 0.0703, then 0.101, then 0.145.
        surface = kSmallSurfaceStep;
        bits |= 0x30;
      }
    } else {
      // The branch above guarantees a divisor greater than kSmallSurface. From 10, a target of 5
      // gives 9 and a target of 20 gives 14.375.
      const float ratio = target.surface / previous.surface;
      if (ratio < kShrink) {
        surface = previous.surface * kShrink;
        bits |= 0x10;
      } else if (ratio > kGrow) {
        surface = previous.surface * kGrow;
        bits |= 0x20;
      }
    }
  }
  // The caller's value is left untouched when no limit acted, so it must be set to 0 before the
  // call.
  if (clip != nullptr && bits != 0) *clip = bits;
  DERVO_LOG(kPredictionLogs,
            "blendFaceAverageAndWeight: prev=(%.1f x %.2f) tgt=(%.1f x %.2f) cl=0x%x => (%.1f x "
            "%.3f)\n",
            previous.average, previous.surface, target.average, target.surface, bits, average,
            surface);
  return {.average = average, .surface = surface, .coreAverage = 0, .coreCount = 0, .zero = 0};
}

// Builds two sums over the faces: visible takes the raw frontal measures, predicted the limited
// ones plus the lost faces. Each call advances lastPrediction and filteredPrediction_ by one step,
// so an extra call within a frame would speed up the fading and the approach.
void CDervoAETracking::predictFacesAverageAndWeight() {
  DERVO_LOG(kPredictionLogs, "Dervo2: ====== getFaceAverageAndWeight... ======\n");
  Sums visible;
  Sums predicted;
  for (auto& face : objects_) {
    // An identifier of 0 marks a free entry, and type 0 is a face; bodies matter here just through
    // the faces linked to them.
    if (face.identifier == 0 || face.type != 0) continue;
    if (face.disp == 0) {
      const ts_object_average& frontal = face.lastFrontal;
      if (frontal.surface < dervo::kMinSurface) continue;
      visible.Add(frontal);
      // Differences within both thresholds are copied directly; larger ones go through the
      // limiter.
      const bool moved =
          std::fabs(frontal.surface - face.lastPrediction.surface) > dervo::kMinSurface ||
          std::fabs(frontal.average - face.lastPrediction.average) > 1.0f;
      if (moved) {
        const ts_object_average before = face.lastPrediction;
        face.lastPrediction = blendFaceAverageAndWeight(face.lastPrediction, frontal, nullptr);
        DERVO_LOG(kPredictionLogs,
                  "Face %u: prevPred=%.1fx%.2f * frontal(%.1fx%.2f) => %.1f x %.2f\n",
                  face.identifier, before.average, before.surface, frontal.average, frontal.surface,
                  face.lastPrediction.average, face.lastPrediction.surface);
      } else {
        face.lastPrediction = frontal;
      }
      predicted.Add(face.lastPrediction);
      continue;
    }
    // A lost face without a usable frontal measure has nothing to fade from, so it adds to neither
    // sum and its lastPrediction stays as it was.
    if (face.lastFrontal.surface < dervo::kMinSurface) {
      DERVO_LOG(kPredictionLogs,
                "Dervo2: face[%d].Id=%u : never seen front or inv. ratio: last front=%.2f x %.1f, "
                "ratio=%.2f / lastPred=%.1f x %.1f\n",
                static_cast<int>(&face - objects_), face.identifier, face.lastFrontal.average,
                face.lastFrontal.surface, face.frontaldiff, face.lastPrediction.average,
                face.lastPrediction.surface);
      continue;
    }
    // The slow fade needs a linked body that is visible now and has enough surface, and a
    // frontaldiff of at least 0.001. If one of these fails, the fast fade stays in force.
    uint32_t fading = kFastFadingMs;
    if (face.ass != 0) {
      const ts_DervoAE_TrackedObject* body = findBody(face.ass);
      if (body == nullptr) {
        DERVO_LOG(kPredictionLogs, "TRACKER: Cannot find tracker for object id=%u\n", face.ass);
      } else if (body->disp == 0 && body->last.surface >= dervo::kMinSurface &&
                 face.frontaldiff >= 0.001f) {
        fading = kBodyFadingMs;
      }
    }
    if (fading == kFastFadingMs) {
      DERVO_LOG(kPredictionLogs,
                "Disappeared face %u (%u): no body, use eit change and fast fading %u ms\n",
                face.identifier, static_cast<unsigned>(face.disp), fading);
    }
    // The fade is linear in disp: at 100 it leaves 0.75 of the surface with the fast time but 0.98
    // with the slow one. The max holds it at 0 once the time has passed.
    const float fade =
        std::max(1.0f - static_cast<float>(face.disp) / static_cast<float>(fading), 0.0f);
    // The average equals what the limiter computes from the previous one, so just the surface can
    // be clipped below. The fade multiplies lastFrontal and not lastPrediction, otherwise it would
    // compound with every call.
    ts_object_average target{.average = face.lastPrediction.average * expoChange_,
                             .surface = face.lastFrontal.surface * fade,
                             .coreAverage = face.lastFrontal.coreAverage,
                             .coreCount = face.lastFrontal.coreCount,
                             .zero = 0};
    DERVO_LOG(kPredictionLogs,
              "Dervo2: Disappeared face %u: use eit change: prev=%.1f * chg=%.3f fading=1-%u/%u\n",
              face.identifier, face.lastPrediction.average, expoChange_,
              static_cast<unsigned>(face.disp), fading);
    // A face lost before its prediction had caught up must not go on growing. With lastFrontal 16,
    // lastPrediction 2 and disp 100 of 400, the target of 12 is cut to 2; lowering lastFrontal too
    // makes later fades start from 2.
    if (face.lastPrediction.surface < target.surface) {
      DERVO_LOG(kPredictionLogs,
                "F id=%d disp=%u extr size %.2f > last pred=%.2f /last frt=%.2f => clip last frt",
                static_cast<int>(face.identifier), static_cast<unsigned>(face.disp), target.surface,
                face.lastPrediction.surface, face.lastFrontal.surface);
      target.surface = face.lastPrediction.surface;
      face.lastFrontal.surface = face.lastPrediction.surface;
    }
    uint8_t clip = 0;
    // The shrink limit can outlast the fade: from a surface of 20 with a target of 0 the result is
    // 18, then 16.2. removeDisappeared therefore checks lastPrediction before it frees a face.
    face.lastPrediction = blendFaceAverageAndWeight(face.lastPrediction, target, &clip);
    if (clip != 0) {
      DERVO_LOG(kPredictionLogs, "Face %u: Disappeared=%u : clipped to %.1f x %.2f\n",
                face.identifier, static_cast<unsigned>(face.disp), face.lastPrediction.average,
                face.lastPrediction.surface);
    }
    predicted.Add(face.lastPrediction);
  }

  const ts_object_average nonFiltered = visible.Mean();
  const ts_object_average prediction = predicted.Mean();
  DERVO_LOG(kPredictionLogs, "GetPredict: nonfiltered: avg=%.1f x %.2f\n", nonFiltered.average,
            nonFiltered.surface);
  DERVO_LOG(kPredictionLogs, "Predict: nb predicted:%d (pred av:%.1f x pred w:%.2f)\n",
            predicted.count, prediction.average, prediction.surface);
  DERVO_LOG(kPredictionLogs, "GetPredict: nb_faces=%d (real av:%.1f x real w:%.2f)\n",
            visible.count, nonFiltered.average, nonFiltered.surface);
  // A negative surface means there is no earlier prediction, so the first one is taken whole.
  // After that the total is limited again, on top of the limits of the single faces.
  if (filteredPrediction_.surface >= 0) {
    uint8_t clip = 0;
    const ts_object_average blended =
        blendFaceAverageAndWeight(filteredPrediction_, prediction, &clip);
    if (clip != 0) {
      DERVO_LOG(kPredictionLogs,
                "Final prediction: prediction had to be clipped: prev=%.1fx%.2f cur=%.1fx%.2f => "
                "%.1fx%.2f\n",
                filteredPrediction_.average, filteredPrediction_.surface, prediction.average,
                prediction.surface, blended.average, blended.surface);
      filteredPrediction_ = blended;
    } else {
      filteredPrediction_ = prediction;
    }
  } else {
    filteredPrediction_ = prediction;
  }
  // Despite its name, prediction_ holds the unlimited mean of the visible faces; the limited
  // result is in filteredPrediction_.
  prediction_ = nonFiltered;
}

// Ages out lost objects, carries lost faces along with their bodies and recounts facesKept_ from
// zero. Visible objects are kept unconditionally.
void CDervoAETracking::removeDisappeared() {
  facesKept_ = 0;
  for (int i = 0; i < kEntries; ++i) {
    ts_DervoAE_TrackedObject& object = objects_[i];
    if (object.identifier == 0) continue;
    if (object.disp == 0) {
      facesKept_ += object.type == 0 ? 1 : 0;
      continue;
    }
    uint32_t limit = kFastFadingMs;
    if (object.type == 0 && object.ass != 0) {
      ts_DervoAE_TrackedObject* body = findEntry(object.ass, false);
      if (body == nullptr || body->disp != 0) {
        // The number of iterations is for the log; the max guards the division against a dt_ of 0.
        DERVO_LOG(kPredictionLogs | dervo::kAnyDetail,
                  "Remove Face %u ? Associated to body={Id=%d assId=%d) => obsolete link => delete "
                  "after %d it.\n",
                  object.identifier, body != nullptr ? static_cast<int>(body->identifier) : 0,
                  body != nullptr ? static_cast<int>(body->ass) : 0,
                  static_cast<int>(kFastFadingMs / std::max(dt_, 1u)));
        // Once the body is gone or itself lost, the link is cut for good here, and the next
        // prediction uses the fast fade with the disp already reached.
        object.ass = 0;
      } else if (body->active != 0) {
        const _sWindowtem& b = body->rectangle;
        _sWindowtem& f = object.rectangle;
        // Size comes before position because x and y are derived from the face's centre using the
        // new width and height. A body at x 0.2, 0.4 wide, with size 0.5 and offset 0 gives a face
        // 0.2 wide at x 0.3.
        f.width = b.width * object.sizeInBody[0];
        f.height = b.height * object.sizeInBody[1];
        f.x = b.x + b.width / 2 + b.width * object.offsetInBody[0] - f.width / 2;
        f.y = b.y + b.height / 2 + b.height * object.offsetInBody[1] - f.height / 2;
        DERVO_LOG(kPredictionLogs | dervo::kAnyDetail,
                  "Drag face %u with body %u => update face: %.2f,%.2f+%.2fx%.2f\n",
                  object.identifier, body->identifier, f.x, f.y, f.width, f.height);
        limit = kBodyFadingMs;
      }
    }
    if (object.disp > limit) {
      // Freeing a face that still has predicted surface would take its share out of the prediction
      // in one step, so it stays past the limit until that surface has shrunk.
      if (object.type == 0 && object.lastPrediction.surface > dervo::kMinSurface) {
        DERVO_LOG(kPredictionLogs,
                  "TRACKER: Keep alive face %u disp=%u) because its still predicted (w:%.2f)\n",
                  object.identifier, static_cast<unsigned>(object.disp),
                  object.lastPrediction.surface);
      } else {
        DERVO_LOG(kPredictionLogs,
                  "TRACKER: Remove object[%d].objectId=%u type=%c disp=%u ass=%u\n", i,
                  object.identifier, dervo::CategoryLetter(object.type),
                  static_cast<unsigned>(object.disp), object.ass);
        // Clearing the identifier is enough to free the entry, since both loops skip it; the other
        // fields keep their old values.
        object.identifier = 0;
        continue;
      }
    }
    facesKept_ += object.type == 0 ? 1 : 0;
  }
}

// Averages are rounded to the nearest integer, while areas are given in 1/256 units and truncated:
// a surface of 0.0703 becomes 17. The four pointers are written without a check, so they must be
// valid.
int CDervoAETracking::getFaceAverageAndWeight(int* filteredAverage, int* filteredArea, int* average,
                                              int* area) const {
  *filteredAverage = base::SaturateCast<int>(filteredPrediction_.average + 0.5f);
  *filteredArea = base::SaturateCast<int>(filteredPrediction_.surface * 256.0f);
  *average = base::SaturateCast<int>(prediction_.average + 0.5f);
  *area = base::SaturateCast<int>(prediction_.surface * 256.0f);
  DERVO_LOG(kPredictionLogs, "GetPredict: final/filtered: avg=%d x %d\n", *filteredAverage,
            *filteredArea);
  DERVO_LOG(kPredictionLogs, "GetPredict: final/nonfiltered: avg=%d x %d\n", *average, *area);
  return 0;
}
