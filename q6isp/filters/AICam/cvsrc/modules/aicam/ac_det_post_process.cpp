// One frame of the detection node: take the 42 outputs into views, decode, order the candidates
// by the decoder's key, gate an overflowing frame, thin the candidates and keep those above their
// class's threshold; ac_det_results.cpp writes the faces and objects.
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {
/// Cross-class suppression is between these two face classes.
constexpr uint32_t kAcDetFaceClassA = 1;
constexpr uint32_t kAcDetFaceClassB = 2;
}  // namespace

AcStatus AcDetNode::postProcessDet(const BmBuffer* outputs, uint32_t /*count*/,
                                   AcDetNodeState* state, AcResult* result) {
  result->frameNumber = state->frameCounter++;       // step 1
  TakeViews(outputs);                                // step 2
  uint32_t count = Decode();                         // step 3
  SortAndConvert(count);                             // step 4
  if (CandidatesOverflow(count)) return kAcSuccess;  // step 5: no faces, no objects
  count = Suppress(count);                           // step 6
  const uint32_t kept = KeepAboveThreshold(count);   // step 7
  WriteResults(kept, result);                        // steps 8 to 10
  return kAcSuccess;
}

void AcDetNode::TakeViews(const BmBuffer* outputs) {
  const uint32_t split = config_.numSplitScales;
  const auto take = [&](BmBuffer& view, float& scale, uint32_t index) {
    view = outputs[index];
    scale = config_.outputScale[index];
  };
  for (uint32_t s = 0; s < config_.numScales; ++s) {
    if (s < split) {
      take(views_.classes[AcDetOutputIndex::SplitPrimary(s)],
           views_.classScales[AcDetOutputIndex::SplitPrimary(s)],
           AcDetOutputIndex::SplitPrimary(s));
      take(views_.classes[AcDetOutputIndex::SplitSecondary(s)],
           views_.classScales[AcDetOutputIndex::SplitSecondary(s)],
           AcDetOutputIndex::SplitSecondary(s));
    } else {
      const uint32_t index = AcDetOutputIndex::Class(s, split);
      take(views_.classes[index], views_.classScales[index], index);
    }
    take(views_.boxes[s], views_.boxScales[s], AcDetOutputIndex::Box(s));
    take(views_.rolls[s], views_.rollScales[s], AcDetOutputIndex::Roll(s));
    take(views_.yaws[s], views_.yawScales[s], AcDetOutputIndex::Yaw(s));
    for (uint32_t l = 0; l < config_.objectnessLevels[s]; ++l) {
      const uint32_t k = config_.objectnessStart[s] + l;  // below 18: checked at initialisation
      take(views_.objectness[k], views_.objectnessScales[k], AcDetOutputIndex::Objectness(k));
    }
  }
}

uint32_t AcDetNode::Decode() {
  // The candidate array holds AcDetRect records, of the decoder's records' size.
  const AcDetBboxCoderOutput output{
      .candidates = reinterpret_cast<AcDetBboxCoderRect*>(candidates_),
      .capacity = candidateCapacity_,
      .rollProbabilities = &rollProbabilities_,
      .yawProbabilities = &yawProbabilities_,
      .stack = &stack_,
  };
  return acDetBboxCoderDecodeAll(config_, logitThresholds_, views_, anchorWidths_, anchorHeights_,
                                 totalAnchors_, useLowThresholds_ != 0, output);
}

void AcDetNode::SortAndConvert(uint32_t count) {
  (void)bmHeapsort(candidates_, count, sizeof(AcDetBboxCoderRect), acDetRectKeyCompare);
  for (uint32_t i = 0; i < count; ++i) {
    AcDetBboxCoderRect decoded;
    std::memcpy(&decoded, &candidates_[i], sizeof decoded);
    AcDetRect& rect = candidates_[i];
    // The first five fields lie alike; the merge count keeps the bytes it had.
    rect.score = decoded.score;
    rect.roll = decoded.roll;
    rect.yaw = decoded.yaw;
    rect.square = decoded.square & 1;
  }
}

bool AcDetNode::CandidatesOverflow(uint32_t count) const {
  return count > config_.maxCandidates &&
         candidates_[config_.maxCandidates].score >= config_.candidateOverflowScore;
}

uint32_t AcDetNode::Suppress(uint32_t count) {
  const bool merge = config_.enableMergeSteps != 0;
  if (merge) {
    count =
        acDetRectWeightedMerge(candidates_, count, config_.mergeLimit, config_.mergeDistanceFactor);
    (void)bmHeapsort(candidates_, count, sizeof(AcDetRect), acDetRectScoreCompare);
  }
  count = acNonMaxSuppression(candidates_, count, config_.nmsThreshold);
  count = acCrossClassSuppression(candidates_, kAcDetFaceClassA, kAcDetFaceClassB, count,
                                  config_.crossClassThreshold);
  (void)bmHeapsort(candidates_, count, sizeof(AcDetRect), acDetRectScoreCompare);
  if (merge) {
    count = acDetRectSmallRectSuppression(candidates_, count, config_.smallRectOverlap,
                                          config_.smallRectAreaRatio);
    (void)bmHeapsort(candidates_, count, sizeof(AcDetRect), acDetRectMergeCountCompare);
    count = acDetRectLowMergeCountSuppression(candidates_, count, config_.lowMergeOverlap,
                                              config_.lowMergeGap, config_.lowMergeMinCount);
  }
  return count;
}

uint32_t AcDetNode::KeepAboveThreshold(uint32_t count) {
  const float* threshold = SelectedThresholds();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!(candidates_[i].score > threshold[candidates_[i].classId])) continue;
    if (kept != i) candidates_[kept] = candidates_[i];
    ++kept;
  }
  return kept;
}
