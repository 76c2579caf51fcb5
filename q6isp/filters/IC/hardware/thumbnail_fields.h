// The arithmetic of a frame's thumbnail fields: the white-balance gain spread, the gain ratio of
// the full and reduced readouts, the clip level and the knee. Gains are 4.12 fixed point
// (4096 = 1.0). A frame whose inputs would divide by zero has no spread, and so no thumbnail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/arithmetic.h"

namespace thumbnail {

inline constexpr uint32_t kOne = 4096;
/// The gain ratio when the reduced readout has no exposure or gain.
inline constexpr float kRatioWithoutSifr = 63.0F;

/// The largest of the three gains shifted left by 12 over the smallest; none when one is 0.
constexpr std::optional<uint32_t> GainSpread(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t smallest = std::min({a, b, c});
  if (smallest == 0) return std::nullopt;
  return (std::max({a, b, c}) << 12) / smallest;
}

/// (exposure × gain) / (SIFR exposure × SIFR gain), 63 without a SIFR exposure or gain.
inline float GainRatio(uint32_t exposure, uint32_t gain, uint32_t sifrExposure, uint32_t sifrGain) {
  if (sifrExposure == 0 || sifrGain == 0) return kRatioWithoutSifr;
  return (static_cast<float>(exposure) * static_cast<float>(gain)) /
         (static_cast<float>(sifrExposure) * static_cast<float>(sifrGain));
}

/// min(spread, (max(r, 0) × factor + 1) × 4096, 65535), truncated; r is the gain ratio − 1.
inline uint16_t ClipLevel(float r, float factor, uint32_t spread) {
  const float clip = std::min((std::max(r, 0.0F) * factor + 1.0F) * 4096.0F, 65535.0F);
  return static_cast<uint16_t>(std::min<uint32_t>(spread, base::SaturateCast<uint32_t>(clip)));
}

/// ((w − l / 4096) / (w − 1)) × 0.399 + 0.6 with w = spread / 4096, 0.999 at w = 1; limited to
/// 0.6-0.999.
inline float Knee(uint32_t spread, uint16_t clip) {
  const double w = static_cast<double>(spread) / kOne;
  double knee = 0.999;
  if (w != 1.0) knee = ((w - static_cast<double>(clip) / kOne) / (w - 1.0)) * 0.399 + 0.6;
  return static_cast<float>(std::clamp(knee, 0.6, 0.999));
}

}  // namespace thumbnail
