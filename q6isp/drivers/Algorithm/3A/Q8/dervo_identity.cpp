// The tracker's identity rules: which entry a detection updates (by identifier, then by position),
// making room for new faces, merging an object that the detector re-identified with its old entry,
// and tying each face to the body it lies in.
#include <algorithm>
#include <cmath>
#include <limits>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"

namespace {
// Keeps a fixed table, objects_, in which identifier 0 marks a free slot, type 0 a face and type 1
// a body. Detections enter through updateFace and updateObject, which find or create an entry and
// hand it to updateWithData. matchBodiesAndFaces then merges re-identified entries and links faces
// with bodies through ass, which holds the partner's identifier, not a pointer, because slots are
// reused. correlateBodiesAndFaces reads those links and the stored measurements, so it needs the
// updates and the matching done first.
constexpr float kPositionScore = 0.3f;  ///< A face found by position scores above this.
// Applied to the widened score, a product of four factors: four factors of 0.8 give 0.41 and pass,
// four of 0.79 give 0.39 and fail.
constexpr float kMergeScore = 0.4f;
// A face centre off by 0.3 of the body's width and 0.4 of its height scores 0.7 * 0.6 = 0.42 and
// qualifies; 0.4 in both directions gives 0.36 and does not.
constexpr float kInclusionScore = 0.4f;

bool IsFace(const ts_DervoAE_TrackedObject& object) {
  return object.identifier != 0 && object.type == 0;
}
bool IsBody(const ts_DervoAE_TrackedObject& object) {
  return object.identifier != 0 && object.type == 1;
}
float CentreX(const _sWindowtem& r) { return r.x + r.width / 2; }
float CentreY(const _sWindowtem& r) { return r.y + r.height / 2; }
}  // namespace

// Separates faces (type 0) from everything else, so a face and a body may carry the same
// identifier without being confused. Identifier 0 finds nothing, since it marks free slots.
ts_DervoAE_TrackedObject* CDervoAETracking::findEntry(uint32_t identifier, bool face) {
  for (auto& object : objects_) {
    if (object.identifier == 0 || object.identifier != identifier) continue;
    if ((object.type == 0) == face) return &object;
  }
  return nullptr;
}

// Matches non-faces whether or not they are active, so a link to a body that is currently unseen
// still resolves.
const ts_DervoAE_TrackedObject* CDervoAETracking::findBody(uint32_t identifier) const {
  for (const auto& object : objects_) {
    if (object.identifier != 0 && object.identifier == identifier && object.type != 0) {
      return &object;
    }
  }
  return nullptr;
}

// Looks the face up by identifier, then by position, and creates an entry as the last resort, so a
// face that the detector renumbered keeps its history. The entry stores the detection's pointer,
// not a copy, so the detection must stay alive as long as the entry reads it. Returns -1 when no
// slot can be had.
int CDervoAETracking::updateFace(uint32_t identifier, const _sROIItem* face, ts_object_average m) {
  ts_DervoAE_TrackedObject* entry = findEntry(identifier, true);
  if (entry == nullptr) {
    DERVO_LOG(dervo_flags::kAssociation, "Not found by ID=%u, try by position\n", identifier);
    entry = findFaceByPosition(face->face);
    // A detection without an identifier keeps the entry's; 0 would free it.
    if (entry != nullptr && identifier != 0) entry->identifier = identifier;
  }
  if (entry == nullptr) entry = createFace(face);
  if (entry == nullptr) {
    DERVO_CONDITION_NOT_MET();
    DERVO_WARN("TRACKER: NO MORE SPACE FOR FACES!!!\n");
    print();
    return -1;
  }
  // Must be set before updateWithData, which reads the frontal flag through this pointer.
  entry->faceDetection = face;
  return updateWithData(entry, m, face->face);
}

// Objects aren't searched by position here: a body that returns under a new identifier gets a new
// entry, which mergePass can later join with the old one.
int CDervoAETracking::updateObject(uint32_t identifier, const _sROIItemObject* object,
                                   ts_object_average m) {
  ts_DervoAE_TrackedObject* entry = identifier != 0 ? findEntry(identifier, false) : nullptr;
  if (entry == nullptr) entry = createObject(object);
  if (entry == nullptr) {
    DERVO_CONDITION_NOT_MET();
    DERVO_WARN("TRACKER: NO MORE SPACE FOR OBJECTS!!!\n");
    print();
    return -1;
  }
  entry->objectDetection = object;
  return updateWithData(entry, m, object->rect);
}

// Takes the first free slot and, unlike createFace, evicts nothing: a full table gives null.
// Resetting the slot first keeps its former holder's links, history and measurements out of the
// new object.
ts_DervoAE_TrackedObject* CDervoAETracking::createObject(const _sROIItemObject* object) {
  for (int i = 0; i < kEntries; ++i) {
    ts_DervoAE_TrackedObject& entry = objects_[i];
    if (entry.identifier != 0) continue;
    entry = {};
    entry.identifier = object->identifier;
    entry.type = static_cast<int32_t>(object->category);
    entry.objectDetection = object;
    DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kCreation,
              "TRACKER: Create tracker for object id=%u type=%c (at index=%d)\n", entry.identifier,
              dervo::CategoryLetter(entry.type), i);
    return &entry;
  }
  DERVO_CONDITION_NOT_MET();
  return nullptr;
}

// Gives faces priority: the first free slot is used, else a non-face whose last predicted surface
// is below 1, else the non-face with the lowest identifier. Faces are not evicted, so the result
// is null once they fill the table.
ts_DervoAE_TrackedObject* CDervoAETracking::createFace(const _sROIItem* face) {
  int index = -1;
  for (int i = 0; i < kEntries && index < 0; ++i) {
    if (objects_[i].identifier == 0) index = i;
  }
  if (index < 0) {
    DERVO_CONDITION_NOT_MET();
    DERVO_WARN("Could not create a face, try to delete a small object");
    for (int i = 0; i < kEntries && index < 0; ++i) {
      const auto& object = objects_[i];
      if (object.identifier != 0 && object.type != 0 && object.lastPrediction.surface < 1.0f) {
        index = i;
      }
    }
  }
  if (index < 0) {
    DERVO_WARN("Could not create a face, try to delete the oldest object");
    // Age is judged by identifier alone, the lowest counting as oldest: of objects 7, 12 and 9,
    // object 7 gives up its slot.
    uint32_t oldest = std::numeric_limits<uint32_t>::max();
    for (int i = 0; i < kEntries; ++i) {
      const auto& object = objects_[i];
      if (object.identifier != 0 && object.type != 0 && object.identifier < oldest) {
        oldest = object.identifier;
        index = i;
      }
    }
  }
  if (index < 0) {
    DERVO_WARN("Could not create a face, no empty space");
    return nullptr;
  }
  ts_DervoAE_TrackedObject& entry = objects_[index];
  entry = {};
  entry.identifier = face->identifier;
  if (entry.identifier == 0) {
    // A face that arrives without an identifier gets one from 100 upwards: with nextIdentifier_ at
    // 0 the first is max(1, 100) = 100, the next 101. Leaving it 0 would mark the slot as free.
    entry.identifier = std::max(nextIdentifier_ + 1, 100u);
    nextIdentifier_ = entry.identifier;
  }
  entry.faceDetection = face;
  entry.type = 0;
  DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kCreation,
            "TRACKER: Create face id=%u (at index [%d])\n", entry.identifier, index);
  return &entry;
}

// Stores one measurement in the entry. The rectangle is taken over in either case, but a
// measurement with too little surface marks the entry inactive and leaves last and lastFrontal at
// their earlier values. That still returns 0; -1 is for a null entry.
int CDervoAETracking::updateWithData(ts_DervoAE_TrackedObject* entry, ts_object_average m,
                                     _sWindowtem rectangle) {
  if (entry == nullptr) {
    DERVO_CONDITION_NOT_MET();
    DERVO_WARN("TRACKER: NO MORE SPACE !!!\n");
    print();
    return -1;
  }
  if (m.surface < dervo::kMinSurface) {
    DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections,
              "Invalid average_tiles=%f for id=%u / %.2f,%.2f+%.3fx%.3f\n", m.surface,
              entry->identifier, rectangle.x, rectangle.y, rectangle.width, rectangle.height);
    entry->active = 0;
    entry->frontal = 0;
  } else {
    entry->active = 1;
    entry->frontal = entry->faceDetection != nullptr ? entry->faceDetection->frontal : 0;
    entry->last = m;
    // Kept apart from last so that a face turning away doesn't overwrite its latest frontal
    // measurement.
    if (entry->frontal != 0) entry->lastFrontal = m;
  }
  entry->rectangle = rectangle;
  // The negated comparison catches NaN as well as zero and negative sizes. The case is only
  // logged; the rectangle stays stored.
  if (!(rectangle.width > 0) || !(rectangle.height > 0)) {
    DERVO_WARN("Invalid with for id=%u / %.2f,%.2f+%.3fx%.3f\n", entry->identifier, rectangle.x,
               rectangle.y, rectangle.width, rectangle.height);
  }
  DERVO_LOG(dervo::kAnyDetail,
            "TRACKER: Update object %u (%c, frontF=%d), avg=%.1f (%.1f) core:%.1f (%u)\n",
            entry->identifier, dervo::CategoryLetter(entry->type), entry->frontal,
            entry->last.average, entry->last.surface, entry->last.coreAverage,
            static_cast<unsigned>(entry->last.coreCount));
  // Tested before adding so that the unsigned sum can't wrap to a small value, which would make an
  // old entry look new to the merge. Near the limit hist simply stops growing.
  if (entry->hist <= std::numeric_limits<uint32_t>::max() - dt_) entry->hist += dt_;
  return 0;
}

// The position score of an entry against a rectangle; the second chance widens the denominators.
float CDervoAETracking::scoreAgainst(const ts_DervoAE_TrackedObject& e, const _sWindowtem& r,
                                     bool secondChance) const {
  // Each factor below is 1 minus a difference over the summed sizes. Two 0.2 x 0.2 rectangles 0.1
  // apart in x score 1 - 0.1 / 0.4 = 0.75; with the second chance the denominator is 0.8 and the
  // score 0.875.
  float widths = r.width + e.rectangle.width;
  float heights = r.height + e.rectangle.height;
  if (secondChance) {
    // The floor of 0.4 helps small rectangles: two of width 0.05 would get 2 * 0.1 = 0.2, and a
    // shift of 0.1 would cost half the score instead of a quarter.
    widths = std::max(2 * widths, 0.4f);
    heights = std::max(2 * heights, 0.4f);
  }
  const float sw = 1 - std::fabs(e.rectangle.width - r.width) / widths;
  const float sh = 1 - std::fabs(e.rectangle.height - r.height) / heights;
  const float sx = 1 - std::fabs(e.rectangle.x - r.x) / widths;
  const float sy = 1 - std::fabs(e.rectangle.y - r.y) / heights;
  // All four must be positive, because two negative factors would multiply to a false match. The
  // NaN from two zero sizes (0 / 0) fails the comparison too and yields 0.
  return sw > 0 && sh > 0 && sx > 0 && sy > 0 ? sw * sh * sx * sy : 0.0f;
}

// Tries the strict score on all faces and falls back to the widened one only when nothing passes,
// and then only for faces with a nonzero disp, so a face whose disp is 0 isn't claimed by a loose
// match. On equal scores the earlier slot wins; null means that both passes failed.
ts_DervoAE_TrackedObject* CDervoAETracking::findFaceByPosition(_sWindowtem r) {
  ts_DervoAE_TrackedObject* best = nullptr;
  float bestScore = kPositionScore;
  for (auto& e : objects_) {
    if (!IsFace(e)) continue;
    const float score = scoreAgainst(e, r, false);
    DERVO_LOG(
        dervo::kAnyDetail,
        "       match rect in=%.2f,%.2f+%.2fx%.2f with ID=%u, %.2f,%.2f+%.2fx%.2f: score=%f\n", r.x,
        r.y, r.width, r.height, e.identifier, e.rectangle.x, e.rectangle.y, e.rectangle.width,
        e.rectangle.height, score);
    if (score > bestScore) {
      bestScore = score;
      best = &e;
    }
  }
  bool secondChance = false;
  if (best == nullptr) {
    for (auto& e : objects_) {
      if (!IsFace(e) || e.disp == 0) continue;
      const float score = scoreAgainst(e, r, true);
      DERVO_LOG(dervo::kAnyDetail,
                "    (2nd chance)   match in=%.2f,%.2f+%.2fx%.2f with ID=%u, "
                "%.2f,%.2f+%.2fx%.2f: score=%f\n",
                r.x, r.y, r.width, r.height, e.identifier, e.rectangle.x, e.rectangle.y,
                e.rectangle.width, e.rectangle.height, score);
      // bestScore is still kPositionScore when this pass starts, since the first one raised
      // nothing, so the widened score faces the same threshold.
      if (score > bestScore) {
        bestScore = score;
        best = &e;
        secondChance = true;
      }
    }
  }
  if (best != nullptr) {
    DERVO_LOG(dervo::kAnyDetail,
              secondChance ? "2nd chance: findFaceByPosition(%.2f,%.2f+%.2fx%.2f)=>Best: ID=%u, "
                             "%.2f,%.2f+%.2fx%.2f: score=%.3f\n"
                           : "findFaceByPosition(%.2f,%.2f+%.2fx%.2f)=>Best: ID=%u, "
                             "%.2f,%.2f+%.2fx%.2f: score=%.3f\n",
              r.x, r.y, r.width, r.height, best->identifier, best->rectangle.x, best->rectangle.y,
              best->rectangle.width, best->rectangle.height, bestScore);
  }
  return best;
}

// Rates how close the face's centre lies to the body's, in units of the body's size; disjoint
// rectangles score 0. A centred face scores 1, one a quarter of the body's height above the centre
// 0.75.
float rectInclusionScore(const _sWindowtem& f, const _sWindowtem& b) {
  if (f.x + f.width < b.x || f.x > b.x + b.width) return 0;
  if (f.y + f.height < b.y || f.y > b.y + b.height) return 0;
  DERVO_LOG(dervo_flags::kAssociation,
            "    inclusion: face c:%.2f,%.2f +%.2fx%.2f inc in c:%.2f,%.2f + %.2fx%.2f?\n",
            CentreX(f), CentreY(f), f.width, f.height, CentreX(b), CentreY(b), b.width, b.height);
  const float muX = 1 - std::fabs(CentreX(f) - CentreX(b)) / b.width;
  const float muY = 1 - std::fabs(CentreY(f) - CentreY(b)) / b.height;
  // Rejects centres more than a body's extent apart before two negative terms could multiply to a
  // positive score. The negated form also catches the NaN or infinity that a body of zero width or
  // height produces.
  if (!(muX >= 0) || !(muY >= 0)) return 0;
  const float score = muX * muY;
  DERVO_LOG(dervo_flags::kAssociation, "    inclusion: => mu_x=%.3f mu_y=%.3f => score=%f\n", muX,
            muY, score);
  return score;
}

// Folds two entries into the one with the longer hist; on a tie b survives. The survivor keeps its
// slot and hist but takes the other's identifier, link and rectangle, so later detections under
// that identifier find the long history.
void merge2Objects(ts_DervoAE_TrackedObject* a, ts_DervoAE_TrackedObject* b) {
  ts_DervoAE_TrackedObject& survivor = a->hist > b->hist ? *a : *b;
  ts_DervoAE_TrackedObject& newer = a->hist > b->hist ? *b : *a;
  const char letter = dervo::CategoryLetter(survivor.type);
  constexpr uint32_t kFlags = dervo_flags::kAssociation | dervo_flags::kCreation;
  DERVO_LOG(kFlags, "Merge %c old={Id=%u ass=%u Fr=%d %.1f,%.1f+%.1fx%.1f disp=%u avg=%.1f}\n",
            letter, survivor.identifier, survivor.ass, survivor.frontal, survivor.rectangle.x,
            survivor.rectangle.y, survivor.rectangle.width, survivor.rectangle.height,
            static_cast<unsigned>(survivor.disp), survivor.last.average);
  DERVO_LOG(kFlags,
            "  with new={Id=%u ass=%u Fr=%d %.1f,%.1f+%.1fx%.1f act=%d disp=%d avg=%.1f} !\n",
            newer.identifier, newer.ass, newer.frontal, newer.rectangle.x, newer.rectangle.y,
            newer.rectangle.width, newer.rectangle.height, newer.active,
            static_cast<int>(newer.disp), newer.last.average);
  // The line number tells which of the three conditional fields below kept the survivor's own
  // value.
  const auto keptOwn = [&](int line) {
    DERVO_LOG(kFlags,
              "at line %d: Merge old %c {Id=%u ass=%u %.1f,%.1f+%.1fx%.1f disp=%u avg=%.1f}\n",
              line, letter, survivor.identifier, survivor.ass, survivor.rectangle.x,
              survivor.rectangle.y, survivor.rectangle.width, survivor.rectangle.height,
              static_cast<unsigned>(survivor.disp), survivor.last.average);
  };
  survivor.ass = newer.ass;
  survivor.rectangle = newer.rectangle;
  // A ratio near zero means that none has been learned yet, and copying it would wipe out the
  // survivor's. The next two tests protect their fields in the same way from measurements with too
  // little surface.
  if (newer.frontaldiff > 0.001f) {
    survivor.frontaldiff = newer.frontaldiff;
  } else {
    keptOwn(__LINE__);
  }
  if (newer.lastFrontal.surface > dervo::kMinSurface) {
    survivor.lastFrontal = newer.lastFrontal;
  } else {
    keptOwn(__LINE__);
  }
  if (newer.lastPrediction.surface > dervo::kMinSurface) {
    survivor.lastPrediction = newer.lastPrediction;
  } else {
    keptOwn(__LINE__);
  }
  survivor.disp = std::min(survivor.disp, newer.disp);
  survivor.active = survivor.active | newer.active;
  survivor.identifier = newer.identifier;
  // Frees the slot, which has to wait until its identifier has been copied.
  newer.identifier = 0;
}

// One pass of merges over the table; true when it merged anything.
bool CDervoAETracking::mergePass() {
  // Pairs an active face or body with the best-scoring inactive entry of the same type, at most
  // one partner for each entry visited.
  bool merged = false;
  for (int i = 0; i < kEntries; ++i) {
    ts_DervoAE_TrackedObject& current = objects_[i];
    if (current.identifier == 0 || current.active == 0) continue;
    if (current.type != 0 && current.type != 1) continue;
    int best = -1;
    float bestScore = kMergeScore;
    for (int j = 0; j < kEntries; ++j) {
      const ts_DervoAE_TrackedObject& candidate = objects_[j];
      if (j == i || candidate.identifier == 0 || candidate.type != current.type) continue;
      // The candidate must have been gone at least as long as the current entry has existed. With
      // hist 90, a disp of 60 means that both were present for a while and are two objects; a disp
      // of 120 allows a merge.
      if (candidate.disp == 0 || candidate.disp < current.hist || candidate.active != 0) continue;
      const float score = scoreAgainst(candidate, current.rectangle, true);
      DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kCreation,
                "Merge %c [%d]{Id=%u ass=%u hist=%u %.1f,%.1f+%.1fx%.1f} with [%d]{Id=%u ass=%u "
                "hist=%u %.1f,%.1f+%.1fx%.1f act=%d disp=%d}? sc=%.2f\n",
                dervo::CategoryLetter(current.type), i, current.identifier, current.ass,
                current.hist, current.rectangle.x, current.rectangle.y, current.rectangle.width,
                current.rectangle.height, j, candidate.identifier, candidate.ass, candidate.hist,
                candidate.rectangle.x, candidate.rectangle.y, candidate.rectangle.width,
                candidate.rectangle.height, candidate.active, static_cast<int>(candidate.disp),
                score);
      DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kCreation,
                "   f2 disappeared, use less strict score: %.2f > %.2f ?\n", score, kMergeScore);
      if (score > bestScore) {
        bestScore = score;
        best = j;
      }
    }
    if (best < 0) continue;
    ts_DervoAE_TrackedObject& old = objects_[best];
    // Both identifiers are saved first, because the merge overwrites one and zeroes the other.
    const uint32_t firstId = current.identifier;
    const uint32_t secondId = old.identifier;
    const int32_t type = current.type;
    merge2Objects(&current, &old);
    // Either slot may survive, so the nonzero identifier is taken. If entry 12 joins the
    // longer-lived entry 5, the old slot now carries 12, gone is 5, and partners linked to 5 are
    // moved to 12.
    const uint32_t surviving = current.identifier != 0 ? current.identifier : old.identifier;
    const uint32_t gone = surviving == firstId ? secondId : firstId;
    for (auto& other : objects_) {
      // Links run between faces and non-faces, so only entries on the other side are changed; on
      // the same side an equal number in ass refers to a different object.
      if (other.identifier == 0 || (other.type == 0) == (type == 0) || other.ass != gone) continue;
      DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kCreation,
                "  post-merge: Reassociate obj %u: assId: %u => %u\n", other.identifier, gone,
                surviving);
      other.ass = surviving;
    }
    merged = true;
  }
  return merged;
}

// Repeats because a merged entry may qualify for another merge. It ends because each merge frees a
// slot and nothing here fills one.
void CDervoAETracking::mergeFacesAndBodies() {
  while (mergePass()) {
  }
}

// Merging comes first so that a re-identified body doesn't compete with its own old entry and the
// links use surviving identifiers. Then each active face picks its best body on its own; the body
// itself may be inactive.
void CDervoAETracking::matchBodiesAndFaces() {
  mergeFacesAndBodies();
  for (auto& face : objects_) {
    if (!IsFace(face) || face.active == 0) continue;
    ts_DervoAE_TrackedObject* body = nullptr;
    float bestScore = kInclusionScore;
    for (auto& candidate : objects_) {
      if (!IsBody(candidate)) continue;
      const float score = rectInclusionScore(face.rectangle, candidate.rectangle);
      if (score > bestScore) {
        bestScore = score;
        body = &candidate;
      }
    }
    if (body != nullptr) {
      DERVO_LOG(dervo_flags::kAssociation,
                "matchBodiesAndFaces: for face %u best body=%u (score:%.3f)\n", face.identifier,
                body->identifier, bestScore);
      if (face.ass != 0 && face.ass != body->identifier) {
        DERVO_LOG(dervo_flags::kAssociation,
                  "WARNING: Associated body changed for face %u (body: %u -> %u)\n",
                  face.identifier, face.ass, body->identifier);
      }
      if (body->ass != 0 && body->ass != face.identifier) {
        DERVO_LOG(dervo_flags::kAssociation,
                  "FYI: Associated face changed for body %u (face: %u -> %u)\n", body->identifier,
                  body->ass, face.identifier);
      }
      face.ass = body->identifier;
      // Nothing reserves a body, so two faces may choose the same one: both then point to it,
      // while its ass names the face later in the table.
      body->ass = face.identifier;
    } else if (face.ass != 0) {
      // No body fits now, but the link is kept while the body's entry exists, so a short loss
      // doesn't break the pair. Once the entry is gone the link is cleared.
      if (const ts_DervoAE_TrackedObject* kept = findBody(face.ass)) {
        DERVO_LOG(dervo_flags::kAssociation,
                  "Face %u ass with disp body %u: lastKnown data: disp=%u, avg=%.1f (%.1f), "
                  "core=%.1f (%u)\n",
                  face.identifier, face.ass, static_cast<unsigned>(kept->disp), kept->last.average,
                  kept->last.surface, kept->last.coreAverage,
                  static_cast<unsigned>(kept->last.coreCount));
      } else {
        DERVO_LOG(dervo_flags::kAssociation,
                  "ERROR: Face %u was associated with body %u, but the body is not available "
                  "anymore\n",
                  face.identifier, face.ass);
        face.ass = 0;
      }
    }
  }
  // The rest only counts and prints links without changing them, so the nested loops are skipped
  // unless detailed logging is on.
  if ((dervoDebugFlags() & dervo::kAnyDetail) == 0) return;
  for (const auto& body : objects_) {
    if (!IsBody(body)) continue;
    int faces = 0;
    for (const auto& face : objects_) faces += IsFace(face) && face.ass == body.identifier ? 1 : 0;
    if (body.ass != 0) {
      const ts_DervoAE_TrackedObject* face = nullptr;
      for (const auto& candidate : objects_) {
        if (IsFace(candidate) && candidate.identifier == body.ass) face = &candidate;
      }
      CLogger::Print("Check: body %u associated with face %u / disappeared=%u\n", body.identifier,
                     body.ass, face != nullptr ? static_cast<unsigned>(face->disp) : 0u);
    } else {
      CLogger::Print("Check: body %u not associated with any face\n", body.identifier);
    }
    if (faces > 1)
      CLogger::Print("Check: FYI: body %u associated with %d faces\n", body.identifier, faces);
  }
  for (const auto& face : objects_) {
    if (!IsFace(face)) continue;
    int bodies = 0;
    for (const auto& body : objects_) bodies += IsBody(body) && body.ass == face.identifier ? 1 : 0;
    if (face.ass != 0) {
      CLogger::Print("Check: face %u associated with body %u\n", face.identifier, face.ass);
    } else {
      CLogger::Print("Check: face %u (disp=%u) not associated with any body\n", face.identifier,
                     static_cast<unsigned>(face.disp));
    }
    if (bodies > 1) {
      CLogger::Print("Check: WARNING: face %u (disp=%u) associated with %d bodies\n",
                     face.identifier, static_cast<unsigned>(face.disp), bodies);
    }
  }
}

// Records how each face relates to its linked body in brightness, position and size. Position and
// size are fractions of the body's, so they still apply when the pair moves or changes scale. The
// links are read, not altered.
void CDervoAETracking::correlateBodiesAndFaces() {
  for (auto& face : objects_) {
    if (!IsFace(face) || face.ass == 0) continue;
    const ts_DervoAE_TrackedObject* body = findBody(face.ass);
    // The lower limit on the average also protects the brightness ratio below from a division by
    // zero.
    if (body == nullptr || body->last.average < 0.01f) {
      DERVO_LOG(dervo_flags::kAssociation,
                "ERROR: face %u linked to body %u, body not found this iteration or outside FoV "
                "(zooming?)\n",
                face.identifier, face.ass);
      if (body != nullptr) {
        DERVO_LOG(dervo_flags::kAssociation,
                  "   body still exists: id=%u act=%d disp=%u position=%.3f, %.3f + %.3f x %.3f "
                  "(zooming?)\n",
                  body->identifier, body->active, static_cast<unsigned>(body->disp),
                  body->rectangle.x, body->rectangle.y, body->rectangle.width,
                  body->rectangle.height);
      }
      continue;
    }
    // An inactive entry may pair a new rectangle with an older measurement, so the values learned
    // earlier are left as they are.
    if (face.active == 0 || body->active == 0) continue;
    const _sWindowtem& f = face.rectangle;
    const _sWindowtem& b = body->rectangle;
    // Taken from frontal faces only: a face average of 60 on a body average of 40 gives 1.5.
    if (face.frontal != 0) face.frontaldiff = face.last.average / body->last.average;
    // Signed distance of the centres in body sizes: a face centre at y 0.3 and a body centre at
    // 0.5 with height 0.5 give (0.3 - 0.5) / 0.5 = -0.4. An empty body gives 0.
    face.offsetInBody[0] = b.width > 0 ? (CentreX(f) - CentreX(b)) / b.width : 0.0f;
    face.offsetInBody[1] = b.height > 0 ? (CentreY(f) - CentreY(b)) / b.height : 0.0f;
    if (face.frontal != 0) {
      face.sizeInBody[0] = b.width > 0 ? f.width / b.width : 0.0f;
      face.sizeInBody[1] = b.height > 0 ? f.height / b.height : 0.0f;
    }
    DERVO_LOG(dervo_flags::kAssociation,
              "Face%03u/Body%03u Last frontal f/b=%.2f dxywh=%.2f,%.2fx%.3f,%.3f\n",
              face.identifier, body->identifier, face.frontaldiff, face.offsetInBody[0],
              face.offsetInBody[1], face.sizeInBody[0], face.sizeInBody[1]);
  }
}

// Counts active and inactive entries alike; types other than 0 and 1 enter neither the counts nor
// the returned sum. Either pointer may be null.
int CDervoAETracking::getFaceAndBodyCounts(int* faces, int* bodies) const {
  int faceCount = 0;
  int bodyCount = 0;
  for (const auto& object : objects_) {
    faceCount += IsFace(object) ? 1 : 0;
    bodyCount += IsBody(object) ? 1 : 0;
  }
  if (faces != nullptr) *faces = faceCount;
  if (bodies != nullptr) *bodies = bodyCount;
  return faceCount + bodyCount;
}
