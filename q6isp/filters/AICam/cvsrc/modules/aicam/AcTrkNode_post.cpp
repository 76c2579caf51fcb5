// The tracking node's post-processing: every object whose search crop ran reads its score map
// (half precision, S × S cells of mapStride network pixels), passes the loss test on the map's
// peak score and on how far the map has diverged from the one of its last match, and moves to
// the peak of the map blended with the motion window, refined to a sub-cell offset. Lost objects
// and duplicates of fresh tracks are dropped, then older objects that overlap younger ones.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_log.h"

namespace {

/// Map values below this take no part in the divergence.
constexpr float kDivergenceFloor = 1e-6f;
/// The divergence compares cells up to this many columns and rows from the peaks.
constexpr int32_t kDivergenceReach = 8;
/// A normalised map sums to 1 unless it is flat to within this.
constexpr float kFlatMapSum = 1e-7f;
/// The score threshold after the first tracked frame that follows a match.
constexpr float kMatchedScoreThreshold = 0.5f;
constexpr int32_t kProfileLength = 5;

/// IEEE 754 binary16 to float, exactly.
float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half >> 15) << 31;
  const uint32_t exponent = (half >> 10) & 0x1F;
  const uint32_t mantissa = half & 0x3FF;
  if (exponent == 0) {
    const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    return sign != 0 ? -magnitude : magnitude;
  }
  const uint32_t wide = exponent == 0x1F ? 0xFF : exponent + 127 - 15;
  return std::bit_cast<float>(sign | wide << 23 | mantissa << 13);
}

/// The least-squares parabola's vertex over positions 0 to 4, minus 2. A vertex past the
/// profile's end stops at position 4: for a parabola opening downwards that is what the bound
/// b ≤ −8a says, and one opening upwards (two peaks with a dip between) could otherwise put its
/// vertex any distance away.
float ProfileOffset(const float* p) {
  const float b = -0.7714286f * p[0] + 0.18571429f * p[1] + 0.5714286f * p[2] + 0.3857143f * p[3] -
                  0.37142858f * p[4];
  const float a = 0.14285715f * p[0] - 0.071428575f * p[1] - 0.14285715f * p[2] -
                  0.071428575f * p[3] + 0.14285715f * p[4];
  float t = 0;
  if ((b > 0) == (a < 0)) {
    if (a == 0) {
      t = 2;  // No curvature: no vertex to move to (b / −2a would be infinite or NaN).
    } else {
      t = b <= -8 * a ? std::min(b / (-2 * a), 4.0f) : 4;
    }
  }
  return t - 2;
}

}  // namespace

AcStatus AcTrkNode::postProcess(const BmBuffer* scoreMaps, uint32_t outputCount,
                                AcTrkNodeState* state, AcFace* reports, uint32_t reportCapacity,
                                uint32_t* reportCount) {
  if (const AcStatus status = CheckState(state); status != kAcSuccess) return status;
  if (state->phase != kAcTrkPhasePreProcessed) {
    AC_TRK_ERROR("Tracker post-process must follow successful pre-process\n");
    return kAcInvalidArgument;
  }
  if (outputCount != state->numObjects) {
    AC_TRK_ERROR("Numbers of net outputs (%d) and tracked objects (%d) mismatch!\n",
                 static_cast<int>(outputCount), static_cast<int>(state->numObjects));
    return kAcInvalidArgument;
  }
  const bool detectorFrame = state->framesSinceDetection == 0;
  CollectNewBoxes(*state);
  const uint32_t first = *reportCount;  // this frame's reports follow any already there

  for (uint32_t i = 0; i < state->numObjects; ++i) {
    AcTrkObject* object = &state->objects[i];
    const int32_t slot = object->slot;
    const bool searched = slot >= 0 && static_cast<uint32_t>(slot) < kAcTrkMaxObjects &&
                          state->searchCropValid[slot] != 0;
    AcFace report = object->face;
    if (searched && !TrackObject(*state, scoreMaps[slot], object, &report)) {
      object->status = kAcTrkStatusLost;
      continue;
    }
    if (*reportCount >= reportCapacity) {
      AC_TRK_ERROR("newObjects buffer too small!\n");
      return kAcInvalidArgument;
    }
    const bool initialised =
        (state->preProcessFlags & kAcTrkNodePreProcessFlag_InitWithDetResults) != 0;
    if (searched && detectorFrame && !initialised && DuplicatesNewTrack(i, report)) {
      object->status = kAcTrkStatusLost;
      continue;
    }
    reports[(*reportCount)++] = report;
  }

  // The survivors take their reported faces; older overlapping objects give way.
  uint32_t kept = acTrkDropLostObjects(state->objects, state->numObjects);
  const uint32_t reported = *reportCount - first;
  if (kept != reported) {
    AC_TRK_ERROR("New tracked object count (%d) and report object count (%d) mismatch!\n",
                 static_cast<int>(kept), static_cast<int>(reported));
    return kAcStateVersionMismatch;
  }
  for (uint32_t i = 0; i < kept; ++i) state->objects[i].face = reports[first + i];
  kept = acTrkObjectRemoveOldOverlapObjects(state->objects, kept, config_.oldOverlap);
  kept = acTrkObjectRemoveOldCrossClassOverlapObjects(state->objects, kept,
                                                      config_.oldCrossClassOverlap);
  for (uint32_t i = 0; i < kept; ++i) reports[first + i] = state->objects[i].face;
  state->numObjects = kept;
  *reportCount = first + kept;

  ++state->framesSinceDetection;
  if (state->framesSinceDetection >= config_.detectionInterval || state->overflow != 0) {
    state->framesSinceDetection = 0;
  }
  state->phase = kAcTrkPhaseReady;
  return kAcSuccess;
}

/// One searched object: its score map's peak score and divergence decide whether it is lost
/// (false); otherwise `report` moves to the peak of the map blended with the motion window.
bool AcTrkNode::TrackObject(const AcTrkNodeState& state, const BmBuffer& scoreMap,
                            AcTrkObject* object, AcFace* report) {
  const uint32_t side = config_.smScoreMapSize;
  LoadScoreMap(scoreMap);
  const MapPeak peak = FindPeak(scoreMapWork_);
  const float score = 1.0f / (1.0f + std::exp(-scoreMapWork_[peak.row * side + peak.column]));
  if (score > object->maxScore) object->maxScore = score;
  NormaliseMap();

  float divergence;
  const bool firstAfterMatch = state.framesSinceDetection == 1 && object->framesSinceMatch == 0;
  if (firstAfterMatch) {
    std::memcpy(object->referenceMap, scoreMapWork_, sizeof(float) * side * side);
    object->referencePeakColumn = static_cast<int32_t>(peak.column);
    object->referencePeakRow = static_cast<int32_t>(peak.row);
    object->divergenceBaseline = -1;
    object->maxScore = score;
    divergence = -1;
    object->scoreThreshold = kMatchedScoreThreshold;
  } else {
    divergence = std::max(Divergence(*object, peak), 0.0f);
    if (object->divergenceBaseline < 0) object->divergenceBaseline = divergence;
  }
  const float rise = divergence - object->divergenceBaseline;
  if (LossTest(object, score, divergence, rise) == LossVerdict::kLost) return false;

  BlendMotionWindow(*object);
  const MapPeak moved = FindPeak(scoreMapWork_);
  float horizontal;
  float vertical;
  SubCellOffsets(moved, &horizontal, &vertical);
  const float centre = static_cast<float>(side - 1) / 2;
  const float cell = static_cast<float>(config_.mapStride);
  const float instance = static_cast<float>(config_.instanceSize);
  const float searchWidth = object->searchCrop.width;
  const float cx = report->x + report->width / 2 +
                   searchWidth * (moved.column + horizontal - centre) * cell / instance +
                   object->searchShiftX;
  const float cy = report->y + report->height / 2 +
                   searchWidth * (moved.row + vertical - centre) * cell / instance +
                   object->searchShiftY;
  report->x = cx - report->width / 2;
  report->y = cy - report->height / 2;
  return true;
}

/// On a detector frame, the boxes of the objects created on it (of age 1).
void AcTrkNode::CollectNewBoxes(const AcTrkNodeState& state) {
  newBoxCount_ = 0;
  if (state.framesSinceDetection != 0) return;
  for (uint32_t i = 0; i < state.numObjects && newBoxCount_ < kAcTrkMaxObjects; ++i) {
    const AcFace& face = state.objects[i].face;
    if (state.objects[i].age != 1) continue;
    AcDetRect& box = newBoxes_[newBoxCount_];
    box = acTrkPixelBox(face);
    box.classId = face.type + 1;
    box.score = static_cast<float>(face.confidence) / 1000.0f;
    box.roll = static_cast<float>(face.roll);
    box.yaw = static_cast<float>(face.yaw);
    newBoxObjects_[newBoxCount_++] = i;
  }
}

/// A tracked box overlapping a new track's is its duplicate (a new track is not its own).
bool AcTrkNode::DuplicatesNewTrack(uint32_t objectIndex, const AcFace& report) const {
  const AcDetRect box = acTrkPixelBox(report);
  for (uint32_t k = 0; k < newBoxCount_; ++k) {
    if (newBoxObjects_[k] == objectIndex) continue;
    if (acDetRectIoU(box, newBoxes_[k]) > config_.newObjectOverlap) return true;
  }
  return false;
}

/// The slot's half-precision map, S × numScales rows of S values, into the float work area.
void AcTrkNode::LoadScoreMap(const BmBuffer& view) {
  const uint32_t side = config_.smScoreMapSize;
  const uint32_t rows = side * config_.numScales;
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* line = view.data + size_t{row} * view.stride;
    for (uint32_t column = 0; column < side; ++column) {
      uint16_t half;
      std::memcpy(&half, line + 2 * column, sizeof half);
      scoreMapWork_[row * side + column] = HalfToFloat(half);
    }
  }
}

/// The largest value of the S × S map, the first in row order.
AcTrkNode::MapPeak AcTrkNode::FindPeak(const float* map) const {
  const uint32_t side = config_.smScoreMapSize;
  MapPeak peak{0, 0};
  float best = -std::numeric_limits<float>::infinity();
  for (uint32_t row = 0; row < side; ++row) {
    for (uint32_t column = 0; column < side; ++column) {
      if (map[row * side + column] > best) {
        best = map[row * side + column];
        peak = {row, column};
      }
    }
  }
  return peak;
}

/// From 0 up, and to a sum of 1 unless flat.
void AcTrkNode::NormaliseMap() {
  const uint32_t cells = config_.smScoreMapSize * config_.smScoreMapSize;
  float least = std::numeric_limits<float>::infinity();
  for (uint32_t k = 0; k < cells; ++k) least = std::min(least, scoreMapWork_[k]);
  float sum = 0;
  for (uint32_t k = 0; k < cells; ++k) {
    scoreMapWork_[k] -= least;
    sum += scoreMapWork_[k];
  }
  if (sum > kFlatMapSum) {
    for (uint32_t k = 0; k < cells; ++k) scoreMapWork_[k] /= sum;
  }
}

/// Σ r·ln(r / m) over the cells around both peaks: r of the reference map, m of this one.
float AcTrkNode::Divergence(const AcTrkObject& object, MapPeak peak) {
  const int32_t side = static_cast<int32_t>(config_.smScoreMapSize);
  referenceMapView_.data = reinterpret_cast<uint8_t*>(const_cast<float*>(object.referenceMap));
  const auto* reference = reinterpret_cast<const float*>(referenceMapView_.data);
  const auto inside = [side](int32_t row, int32_t column) {
    return row >= 0 && row < side && column >= 0 && column < side;
  };
  float sum = 0;
  for (int32_t v = -kDivergenceReach; v <= kDivergenceReach; ++v) {
    for (int32_t u = -kDivergenceReach; u <= kDivergenceReach; ++u) {
      const int32_t refRow = object.referencePeakRow + v;
      const int32_t refColumn = object.referencePeakColumn + u;
      const int32_t row = static_cast<int32_t>(peak.row) + v;
      const int32_t column = static_cast<int32_t>(peak.column) + u;
      if (!inside(refRow, refColumn) || !inside(row, column)) continue;
      const float r = reference[refRow * side + refColumn];
      const float m = scoreMapWork_[row * side + column];
      if (r < kDivergenceFloor || m < kDivergenceFloor) continue;
      sum += r * std::log(r / m);
    }
  }
  return sum;
}

/// The loss test of the object's class; a miss past maxMisses, or a low score with a high
/// divergence, loses the object.
AcTrkNode::LossVerdict AcTrkNode::LossTest(AcTrkObject* object, float score, float divergence,
                                           float rise) const {
  const AcTrkLossTestSet& set = config_.lossTests[acTrkObjectClass(object->face.type)];
  const float drop = object->maxScore - score;
  const float dpos = std::max(0.0f, divergence);
  enum class Check { kDivergence, kLowScore, kNormal };
  Check check;
  if (set.dropFirst != 0) {
    check = drop > set.scoreDropLimit ? Check::kDivergence : Check::kNormal;
  } else {
    check = drop > set.scoreDropLimit ? Check::kLowScore : Check::kDivergence;
  }
  if (check == Check::kDivergence) {
    check = rise > set.divergenceRiseLimit ? Check::kLowScore : Check::kNormal;
  }
  bool miss = false;
  if (check == Check::kLowScore) {
    if (score >= set.lowScoreB) {
      check = Check::kNormal;
    } else {
      miss = true;
    }
  }
  if (check == Check::kNormal) {
    if (score >= object->scoreThreshold) {
      object->misses = 0;
    } else {
      miss = true;
    }
  }
  if (miss && ++object->misses > config_.maxMisses) return LossVerdict::kLost;
  if ((score < set.lowScoreA && dpos > set.divergenceA) ||
      (dpos > set.divergenceHigh && score < set.lowScoreB)) {
    return LossVerdict::kLost;
  }
  return miss ? LossVerdict::kMissed : LossVerdict::kKept;
}

/// Blends the map with the motion window, shifted by how far the search crop was pushed into
/// the frame.
void AcTrkNode::BlendMotionWindow(const AcTrkObject& object) {
  const int32_t side = static_cast<int32_t>(config_.smScoreMapSize);
  const float k = static_cast<float>(config_.instanceSize) / object.searchCrop.width /
                  static_cast<float>(config_.mapStride);
  const int32_t sx = base::RoundHalfAwayFromZero<int32_t>(-object.searchShiftX * k);
  const int32_t sy = base::RoundHalfAwayFromZero<int32_t>(-object.searchShiftY * k);
  const float weight = config_.windowWeight;
  const auto clampIndex = [side](int64_t index) {
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, side - 1));
  };
  for (int32_t row = 0; row < side; ++row) {
    for (int32_t column = 0; column < side; ++column) {
      float& value = scoreMapWork_[row * side + column];
      const float window =
          config_.window[clampIndex(int64_t{row} - sy) * side + clampIndex(int64_t{column} - sx)];
      value = (1.0f - weight) * value + weight * window;
    }
  }
}

/// The sub-cell offsets of the horizontal and vertical five-value profiles through the peak.
/// Cells past the right or bottom edge count 0; those before the left edge are mirrored and
/// averaged with the vertical profile, then those before the top edge with the completed
/// horizontal one.
void AcTrkNode::SubCellOffsets(MapPeak peak, float* horizontal, float* vertical) const {
  const int32_t side = static_cast<int32_t>(config_.smScoreMapSize);
  const int32_t row = static_cast<int32_t>(peak.row);
  const int32_t column = static_cast<int32_t>(peak.column);
  float h[kProfileLength] = {};
  float v[kProfileLength] = {};
  for (int32_t i = 0; i < kProfileLength; ++i) {
    const int32_t c = column - 2 + i;
    const int32_t r = row - 2 + i;
    if (c >= 0 && c < side) h[i] = scoreMapWork_[row * side + c];
    if (r >= 0 && r < side) v[i] = scoreMapWork_[r * side + column];
  }
  const int32_t hFirst = std::max(0, 2 - column);
  const int32_t vFirst = std::max(0, 2 - row);
  for (int32_t i = 0; i < hFirst; ++i) {
    h[i] = (h[4 - i] + (i >= vFirst ? v[i] : v[4 - i])) / 2;
  }
  for (int32_t i = 0; i < vFirst; ++i) v[i] = (v[4 - i] + h[i]) / 2;
  *horizontal = ProfileOffset(h);
  *vertical = ProfileOffset(v);
}
