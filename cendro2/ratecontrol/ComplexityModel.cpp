#include "cendro2/ratecontrol/ComplexityModel.h"

#include <algorithm>

namespace cendro {

void ComplexityModel::Learn(const StreamSettings& stream, const FrameResult& frame, float step,
                            uint32_t bits) {
  rawComplexity_ = smoothedComplexity_ = calculateComplexity(stream, frame);
  if (!trivial()) {
    smoothedComplexity_ = std::max(PowerThreeQuarters(rawComplexity_), 1.0f);
    modelSum_ += step * bits / smoothedComplexity_;
  }
  ++accumulateCount_;
}

float ComplexityModel::calculateComplexity(const StreamSettings& stream, const FrameResult& frame) {
  constexpr double kDecay = 0.5;
  const sCRCStatPerFrame& measured = frame.statistics;
  const bool intra = frame.slice_type == SliceType::kI || frame.slice_type == SliceType::kSi;
  if (accumulateCount_ <= 1) {
    intra_.Restart(measured.complexityIntra);
    inter_.Restart(measured.complexityInter);
  } else if (intra && !stream.all_intra()) {  // It says nothing about the frames that follow.
    intra_.Add(intra_.value(), kDecay);
    inter_.Add(inter_.value(), kDecay);
  } else {
    intra_.Add(measured.complexityIntra, kDecay);
    inter_.Add(measured.complexityInter, kDecay);
  }
  per_block_.Add((intra_.value() + inter_.value()) / stream.numBlocks, kDecay);
  return per_block_.value();
}

}  // namespace cendro
