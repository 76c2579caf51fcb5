/*
 * Learns from each coded frame how many bits its complexity costs, so that StepFor can turn a bit
 * budget into a quantiser step. A trivial picture updates the complexity but leaves the learned
 * sum alone.
 */
#include "cendro2/ratecontrol/ComplexityModel.h"

#include <algorithm>

namespace cendro {

void ComplexityModel::Learn(const StreamSettings& stream, const FrameResult& frame, float step,
                            uint32_t bits) {
  rawComplexity_ = smoothedComplexity_ = calculateComplexity(stream, frame);
  if (!trivial()) {
    complexitySample_ = rawComplexity_;
    complexitySampleCount_ = 1;
    // The floor of 1 keeps the division below, and the one in Refit, away from zero.
    smoothedComplexity_ = std::max(PowerThreeQuarters(rawComplexity_), 1.0f);
    modelSum_ += step * bits / smoothedComplexity_;
  }
  ++accumulateCount_;
}

float ComplexityModel::calculateComplexity(const StreamSettings& stream, const FrameResult& frame) {
  constexpr double kDecay = 0.5;
  const sCRCStatPerFrame& measured = frame.statistics;
  const bool intra = frame.slice_type == SliceType::kI || frame.slice_type == SliceType::kSi;
  // The count rises only at the end of Learn, so the first two frames both start the sums afresh.
  if (accumulateCount_ <= 1) {
    intraSum_ = measured.complexityIntra;
    interSum_ = measured.complexityInter;
    intraWeight_ = interWeight_ = 1;
  } else if (intra && !stream.all_intra()) {  // It says nothing about the frames that follow.
    // Feeding the mean back in ages the weight without moving the mean.
    Decay(intraSum_, intraWeight_, intraSum_ / intraWeight_, kDecay);
    Decay(interSum_, interWeight_, interSum_ / interWeight_, kDecay);
  } else {
    Decay(intraSum_, intraWeight_, measured.complexityIntra, kDecay);
    Decay(interSum_, interWeight_, measured.complexityInter, kDecay);
  }
  const float per_block = (intraSum_ / intraWeight_ + interSum_ / interWeight_) / stream.numBlocks;
  Decay(complexityMean_, complexityMeanCount_, per_block, kDecay);
  return complexityMean_ / complexityMeanCount_;
}

}  // namespace cendro
