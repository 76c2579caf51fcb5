// Edge thresholds of the objects. A linear model in the scene's lux gives the threshold of a tile
// as large as the centre region; smaller tiles scale it down by their area, and it never passes
// 30. The two main cameras then keep fixed thresholds in the dark, for faces and touches, and as a
// floor.
#include <algorithm>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/prepare_steps.h"

namespace q6isp::BlurM {
namespace {

constexpr ThresholdModel kModelOfChannel1{.slope = 0.95736754F, .offset = -1.9355838F};
constexpr ThresholdModel kModelOfOthers{.slope = 1.052176F, .offset = 5.326196F};
constexpr float kThresholdCeiling = 30.0F;

/// The fixed thresholds of one camera channel.
struct ChannelRule {
  uint16_t darkLux;  ///< Below this lux: `dark`.
  float dark;
  float region;  ///< Of the face and touch objects.
  float floor;   ///< A lower model value gives `centre`.
  float centre;
};
constexpr ChannelRule kRuleOfChannel0{
    .darkLux = 6, .dark = 0.4F, .region = 0.5F, .floor = 4.0F, .centre = 4.0F};
constexpr ChannelRule kRuleOfChannel1{
    .darkLux = 31, .dark = 0.15F, .region = 0.2F, .floor = 1.0F, .centre = 0.4F};

float Apply(const ChannelRule& rule, uint16_t lux, uint32_t object, float threshold) {
  const bool faceOrTouch = object == kFace || object == kTouch;
  if (lux >= rule.darkLux && !faceOrTouch && threshold >= rule.floor) return threshold;
  if (lux < rule.darkLux) return rule.dark;
  return faceOrTouch ? rule.region : rule.centre;
}

}  // namespace

ThresholdModel ThresholdModelOf(uint16_t channel) {
  return channel == 1 ? kModelOfChannel1 : kModelOfOthers;
}

float EdgeThreshold(const Context& context, const LevelParams& record, uint32_t object) {
  const uint16_t lux = context.LUX;
  float threshold = context.layout.blurThOffset + context.layout.blurThSlope * lux;
  const float tileArea = static_cast<float>(record.AFTile_subWinWidth[object]) *
                         static_cast<float>(record.AFTile_subWinHeight[object]);
  const float regionArea = static_cast<float>(record.roiWidth[kDefault]) *
                           static_cast<float>(record.roiHeight[kDefault]);
  if (tileArea < regionArea) threshold = threshold * (tileArea / regionArea);
  threshold = std::min(threshold, kThresholdCeiling);
  switch (context.channel) {
    case 0:
      return Apply(kRuleOfChannel0, lux, object, threshold);
    case 1:
      return Apply(kRuleOfChannel1, lux, object, threshold);
    default:
      return threshold;
  }
}

}  // namespace q6isp::BlurM
