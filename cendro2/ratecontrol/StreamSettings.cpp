/*
 * Derives a stream's fixed settings from the client's parameters: block count, hierarchy, the
 * final rate mode and the QP scale. The order matters, as each step reads fields set by earlier
 * ones, and InitialQp relies on the finished result.
 */
#include "cendro2/ratecontrol/StreamSettings.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr uint32_t kDefaultFrameRate = 30;
constexpr uint32_t kBlockSide = 16;
/// Twice what 16-bit samples need; keeps every sum of QPs small whatever the client says.
constexpr uint32_t kMaxQpOffset = 96;

bool IsLowRate(const sCRCInitParams& stream) {
  constexpr float kMaxBitsPerPixel = 0.12f;
  constexpr uint32_t kMaxBitrate = 5'000'000, kMaxFrameRate = 90;
  const float pixels = stream.width * stream.height;
  const float bitsPerPixel = static_cast<float>(stream.bitrate) / stream.frameRate / pixels;
  return stream.hevc && bitsPerPixel <= kMaxBitsPerPixel && stream.bitrate <= kMaxBitrate &&
         stream.frameRate <= kMaxFrameRate;
}

HIERARCHICAL_MODE HierarchyOf(const sCRCInitParams& stream) {
  using enum HIERARCHICAL_MODE;
  if (stream.targetFrameRate == kRateNotSet || !stream.hevc) {
    return stream.bAllowFrameReordering && stream.hierarchyFlag ? kPyramidB : kNone;
  }
  if (stream.picTemporalIdConfig != 0)
    return stream.picVirtualTIdConfig != 0 ? kLayeredB : kLayeredP;
  // With a target rate, the pyramid is used only if that rate equals the frame rate, so that there
  // is nothing to decimate.
  return stream.hierarchyFlag && stream.frameRate == stream.targetFrameRate ? kPyramidB : kNone;
}

/// Larger pictures start coarser, unless they have bits to spare.
int BaseQp(uint32_t blocks, float bits_per_block) {
  constexpr int kFinest = 20;
  constexpr uint32_t kSizeClasses[] = {604, 2'069, 6'697, 20'601};
  constexpr float kAmpleBitsPerBlock = 200;
  // Written as a negation so that NaN, which zero bits over zero blocks would give, also takes
  // this branch.
  if (!(bits_per_block < kAmpleBitsPerBlock)) return kFinest;
  // 1920x1080 has 120 x 68 = 8,160 blocks and reaches three of the classes, so it starts at 23.
  return kFinest +
         std::ranges::count_if(kSizeClasses, [=](uint32_t least) { return blocks >= least; });
}

}  // namespace

StreamSettings::StreamSettings(const sCRCInitParams& parameters) : sCRCInitParams(parameters) {
  numBlocks =
      base::DivideRoundingUp(width, kBlockSide) * base::DivideRoundingUp(height, kBlockSide);
  droppableCount = base::DivideOrZero(frameRate, targetFrameRate) - 1;
  // Must precede IsLowRate and InitialQp, which divide by the frame rate.
  if (frameRate == 0) frameRate = kDefaultFrameRate;
  // Constant QP and unknown modes keep the default hierarchy and scale. QP by slice type goes one
  // step further and still gets its hierarchy.
  if (rcMode == RateMode::kConstantQp || rcMode > RateMode::kControlledLowRate) return;

  hierarchicalMode = HierarchyOf(*this);
  if (!controlled()) return;
  rcMode = IsLowRate(*this) ? RateMode::kControlledLowRate : RateMode::kControlled;
  dataRateLimitMode = hevc && dataRateLimitEnable;
  qp = QpScale(hevc ? std::min(qpOffset, kMaxQpOffset) : 0);
}

int StreamSettings::InitialQp() const {
  constexpr int kCautiousQp = 26, kHevcAddition = 3;
  constexpr float kHevcBitShare = 0.7f;
  const float bits_per_block = bitrate / (hevc ? kHevcBitShare : 1.0f) / frameRate / numBlocks;

  const bool cautious = singleFrameBuffer || rcMode == RateMode::kControlledLowRate;
  int initial = cautious ? kCautiousQp : BaseQp(numBlocks, bits_per_block);
  if (hevc) initial += kHevcAddition;
  if (dataRateLimitMode) {
    constexpr int kMostAdded = 15, kBitsPerQp = 4;
    // Tight streams start coarser. HEVC at 1920x1080, 60 frames a second and 5,000,000 bits a
    // second has about 14.6 bits a block, which adds 15 - 3 = 12 to 26 + 3, giving 41 before
    // scaling. From 60 bits a block nothing is added.
    initial += std::max(kMostAdded - base::SaturateCast<int>(bits_per_block) / kBitsPerQp, 0);
  }
  return qp(initial);
}

}  // namespace cendro
