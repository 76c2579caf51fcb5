// What the record tests and the tile merge of the focus map share.
#pragma once

#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine::focus_map {

/// The group of shift 0 in a record.
inline constexpr uint32_t kCentreGroup = 8;

/// Whether the pass measures direction `d` (0 horizontal, 1 vertical): kinds 0 and 2 only
/// horizontally, and never a direction whose band layout is zero.
inline bool Measures(const Geometry& geometry, uint32_t d) {
  const uint32_t kind = geometry.patternKind;
  if (kind > 4 || (d == 1 && (kind == 0 || kind == 2))) return false;
  return geometry.bands[d].bandsPerTile != 0;
}

/// The contrast of a record at shift 0: the variances of both profiles over their means, in units
/// of `noiseSq`, times `scale`; floored at 0.
inline uint32_t Contrast(const CorrelationRecord& record, uint32_t noiseSq, float scale) {
  const float n = record.sampleCount != 0 ? static_cast<float>(record.sampleCount) : 1.0f;
  const CorrelationRecord::Group& g = record.groups[kCentreGroup];
  const float meanL = g.sumL / n, meanR = g.sumR / n;
  float divisorL = g.sumL * static_cast<float>(noiseSq);
  float divisorR = g.sumR * static_cast<float>(noiseSq);
  if (divisorL == 0) divisorL = 1;
  if (divisorR == 0) divisorR = 1;
  const float contrast =
      ((g.sumL2 - meanL * g.sumL) / divisorL + (g.sumR2 - meanR * g.sumR) / divisorR) * scale;
  return contrast <= 0 ? 0 : base::SaturateCast<uint32_t>(contrast);
}

}  // namespace PDAF::PixelEngine::focus_map
