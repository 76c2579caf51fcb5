#include "q6isp/drivers/FOCUS/soft_approach.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q6isp::focus {
namespace {
constexpr uint16_t kBottomZone = 51;  ///< Positions 0-51 are approached slowly.
constexpr uint16_t kTopZone = 204;    ///< And 204-255.
constexpr uint16_t kNearBottom = 26;  ///< Below it the bottom approach takes steps of 10.
constexpr uint16_t kNearTop = 228;    ///< Above it the top approach takes steps of 10.
constexpr int kFineStep = 10;
constexpr int kCoarseStep = 20;
constexpr float kMarginMicrons = 40.0F;

uint16_t TowardBottom(int current, int target) {
  if (current > kBottomZone) return kBottomZone;
  if (target < kBottomZone && current > target) {
    const int step = current < kNearBottom ? kFineStep : kCoarseStep;
    return static_cast<uint16_t>(current - std::min(current - target, step));
  }
  return static_cast<uint16_t>(target);
}

uint16_t TowardTop(int current, int target) {
  if (current < kTopZone) return kTopZone;
  if (target > kTopZone && current < target) {
    const int step = current > kNearTop ? kFineStep : kCoarseStep;
    return static_cast<uint16_t>(current + std::min(target - current, step));
  }
  return static_cast<uint16_t>(target);
}
}  // namespace

uint16_t SoftApproach::MarginFor(float milliampsPerCode, float sensitivity) {
  if (!(milliampsPerCode > 0) || !(sensitivity > 0)) return 0;
  return base::SaturateCast<uint16_t>(kMarginMicrons / milliampsPerCode / sensitivity);
}

uint16_t SoftApproach::NextPosition(uint16_t current, uint16_t target) {
  if (target <= kBottomZone) return TowardBottom(current, target);
  if (target >= kTopZone) return TowardTop(current, target);
  return target;
}

void SoftApproach::LimitsSet(uint16_t low, uint16_t high, bool limiting, uint16_t margin) {
  minimum = compensatedLower = low;
  maximum = compensatedUpper = high;
  if (!limiting) return;
  // Saturated: a margin wider than the range leaves the neutral ends at the range's ends.
  neutralLower = static_cast<uint16_t>(std::min<int>(low + margin, UINT16_MAX));
  neutralUpper = static_cast<uint16_t>(std::max<int>(high - margin, 0));
}

void SoftApproach::GravityApply(float gz) {
  compensatedLower = minimum;
  if (neutralLower >= minimum) {
    const float middle = (static_cast<float>(neutralLower) + static_cast<float>(minimum)) / 2;
    const float half = (static_cast<float>(neutralLower) - static_cast<float>(minimum)) / 2;
    compensatedLower = base::SaturateCast<uint16_t>(middle + half * gz);
  }
  compensatedUpper = maximum;
  if (maximum >= neutralUpper) {
    const float middle = (static_cast<float>(neutralUpper) + static_cast<float>(maximum)) / 2;
    const float half = (static_cast<float>(maximum) - static_cast<float>(neutralUpper)) / 2;
    compensatedUpper = base::SaturateCast<uint16_t>(middle + half * gz);
  }
}

uint16_t SoftApproach::DacFor(uint16_t position) const {
  const int32_t low = compensatedLower;
  const int32_t span = static_cast<int32_t>(compensatedUpper) - low;
  return Clamp(static_cast<uint16_t>(low + span * position / 255));
}

uint16_t SoftApproach::Clamp(uint16_t dac) const {
  if (dac < compensatedLower) return compensatedLower;
  return std::min(dac, compensatedUpper);
}

}  // namespace q6isp::focus
