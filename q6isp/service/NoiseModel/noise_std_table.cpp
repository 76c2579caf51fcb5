// GetStdTable: the noise standard deviation of a camera at the 33 standard signal levels (or at a
// caller's levels) for an analog gain, a digital gain and a level scale (all 8.8). From the
// precomputed tables when the level scale is x1 and the caller allows it, otherwise straight from
// the model; then the digital gain, the level scale, and one cached result per camera.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/NoiseModel/noise_model_terms.h"

namespace {

constexpr uint32_t kLevels = CNoiseModel::kLevels;
constexpr uint32_t kUnityGain = 256;
constexpr uint32_t kMaxTableGain = 4096;
constexpr uint64_t kFixedUnity = 65536;  // 1.0 in 16.16.
constexpr float kFixed = noise_model::kFixed;

using Sigmas = uint64_t[kLevels];

struct sRequest {
  bool combineGains, secondModel, quarterDigitalGain, allowPrecomputed;
  uint32_t analogGain, digitalGain, levelScale;
};

/// Step 5: the floor scales with d/256 and the signal-dependent variance with d/256 once.
void ApplyDigitalGain(Sigmas& sigma, uint32_t d) {
  const float scale = static_cast<float>(d) * 256.0f;
  const float f = base::DivideOrZero(256.0f, static_cast<float>(d));
  const float t0 = static_cast<float>(sigma[0]) * kFixed;
  const float floor2 = t0 * t0;
  sigma[0] = base::SaturateCast<uint64_t>(std::floor(scale * std::sqrt(floor2)));
  for (uint32_t i = 1; i < kLevels; ++i) {
    const float t = static_cast<float>(sigma[i]) * kFixed;
    sigma[i] =
        base::SaturateCast<uint64_t>(std::floor(scale * std::sqrt(floor2 + f * (t * t - floor2))));
  }
}

/// Step 3.4: the table of gain G, between the bracketing table gains.
void InterpolateTables(const CNoiseModel::Tables& tables, uint32_t gain, Sigmas& sigma) {
  uint32_t lo = 0, hi = 0;
  if (gain <= 256) {
    lo = hi = 0;
  } else if (gain <= 512) {
    lo = 0, hi = 1;
  } else if (gain <= 1024) {
    lo = 1, hi = 2;
  } else if (gain <= 2048) {
    lo = 2, hi = 3;
  } else if (gain < 4096) {
    lo = 3, hi = 4;
  } else {
    lo = hi = 4;
  }
  if (lo == hi) {
    std::copy_n(tables[lo], kLevels, sigma);
    return;
  }
  const uint64_t gc = std::min(gain, kMaxTableGain);
  const uint64_t gLo = CNoiseModel::kTableGain[lo], gHi = CNoiseModel::kTableGain[hi];
  for (uint32_t i = 0; i < kLevels; ++i) {
    sigma[i] = ((gc - gLo) * tables[hi][i] + (gHi - gc) * tables[lo][i]) / (gHi - gLo);
  }
}

/// Step 3.6: the gain above x16 as an excess: the floor grows with e^2, the signal with e.
/// (sigma^2 >> 16) e may pass 2^64 for the largest tables and wraps.
void ApplyExcessGain(Sigmas& sigma, uint32_t gain) {
  const uint64_t e = gain > kMaxTableGain ? static_cast<uint64_t>(gain) * 16 : kFixedUnity;
  const uint64_t first = ((((sigma[0] * sigma[0]) >> 16) * e) + 0x8000) >> 16;
  for (uint32_t i = 0; i < kLevels; ++i) {
    uint64_t v = ((((sigma[i] * sigma[i]) >> 16) * e) + 0x8000) >> 16;
    v += (first * (e - kFixedUnity)) >> 16;
    sigma[i] = base::SaturateCast<uint64_t>(
        std::floor(std::sqrt(static_cast<float>(v) * kFixed) * 65536.0f));
  }
}

/// Step 3: from the precomputed tables. True when the level scale comes next.
bool FromTables(const CNoiseModel::sCameraRecord& record, const sRequest& q, Sigmas& sigma) {
  uint32_t gain = q.combineGains ? (q.digitalGain * q.analogGain) >> 8 : q.analogGain;
  gain = std::max(gain, kUnityGain);
  InterpolateTables(q.secondModel ? record.slot1Tables : record.currentTables, gain, sigma);
  if (q.combineGains) {
    ApplyExcessGain(sigma, gain);
    return false;
  }
  // The analog gain above x16 is folded into the digital gain.
  const uint32_t d =
      q.analogGain > kMaxTableGain ? (q.digitalGain * q.analogGain) >> 12 : q.digitalGain;
  ApplyDigitalGain(sigma, d & 0xFFFF);
  return true;
}

/// Step 4: straight from the model. True when the level scale comes next.
bool FromModel(const CNoiseModel::sCameraRecord& record, const sRequest& q, Sigmas& sigma) {
  const noise_model::Terms terms =
      noise_model::TermsOf(q.secondModel ? record.secondModel : record.firstModel);
  const float g = static_cast<float>(q.analogGain) / 256.0f;
  for (uint32_t i = 0; i < kLevels; ++i) {
    sigma[i] = terms.Sigma(g * (g * (terms.p * terms.p)),
                           terms.inverseA * (g * static_cast<float>(CNoiseModel::kStdLevel[i])));
  }
  if ((q.digitalGain != 0 && q.digitalGain != kUnityGain) || q.quarterDigitalGain) {
    const float share = q.quarterDigitalGain ? 0.25f : 1.0f;
    ApplyDigitalGain(sigma,
                     base::SaturateCast<uint32_t>(share * static_cast<float>(q.digitalGain)));
  }
  return !q.combineGains;
}

/// A point of the level-scaled curve; signed 64-bit on values narrowed to 32 bits.
struct sPoint {
  int64_t level;
  int64_t sigma;
};

/// sigma at x on the line through p and q; 0 when they share a level.
int64_t Extrapolate(const sPoint& p, const sPoint& q, int64_t x) {
  return p.sigma + base::DivideOrZero((q.sigma - p.sigma) * (x - p.level), q.level - p.level);
}

/// Step 6.4: the point list resampled at the standard levels.
void Resample(const sPoint* points, uint32_t n, int64_t* out) {
  for (uint32_t i = 0; i < kLevels; ++i) {
    const int64_t x = CNoiseModel::kStdLevel[i];
    if (n < 2) {
      out[i] = n == 1 ? points[0].sigma : 0;
    } else if (x < points[0].level) {
      out[i] = Extrapolate(points[0], points[1], x);
    } else if (x > points[n - 1].level) {
      out[i] = Extrapolate(points[n - 2], points[n - 1], x);
    } else {
      uint32_t j = 0;
      while (j + 2 < n && points[j + 1].level < x) ++j;
      const int64_t toNext = std::llabs(x - points[j + 1].level);
      const int64_t fromThis = std::llabs(points[j].level - x);
      out[i] = base::DivideOrZero(points[j].sigma * toNext + points[j + 1].sigma * fromThis,
                                  fromThis + toNext);
    }
  }
}

/// Step 6: the curve over levels scaled by 256 / w, its first k points dropped, resampled at the
/// standard levels; a non-monotonic sensor's top replaced by a curve of half the signal variance.
void ApplyLevelScale(const Sigmas& sigma, uint32_t w, bool nonMonotonic, int64_t* out) {
  sPoint points[2 * kLevels];
  // Too large a scale would leave no points; at least two are kept.
  const uint32_t k = std::min<uint32_t>(((w >> 2) + 128) >> 8, kLevels - 2);
  const uint32_t n = kLevels - k;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t s = k + i;
    points[i] = {.level = (CNoiseModel::kStdLevel[s] * 256u) / w,
                 .sigma = static_cast<uint32_t>((sigma[s] * 256) / w)};
  }
  uint32_t count = n;
  if (nonMonotonic) {
    const float t0 = static_cast<float>(sigma[0]) * kFixed;
    const int64_t keepBelow = points[std::max(n, 5u) - 5].level;
    const int64_t appendAbove = points[std::max(n, 2u) - 2].level;
    count = 0;
    while (count < n && points[count].level < keepBelow) ++count;
    for (uint32_t i = 0; i < kLevels; ++i) {
      if (CNoiseModel::kStdLevel[i] <= appendAbove) continue;
      const float t = static_cast<float>(sigma[i]) * kFixed;
      const float variance = i == 0 ? t0 * t0 : t0 * t0 + (t * t - t0 * t0) * 0.5f;
      const uint64_t half =
          base::SaturateCast<uint64_t>(std::floor(std::sqrt(variance) * 131072.0f));
      points[count++] = {.level = CNoiseModel::kStdLevel[i], .sigma = static_cast<uint32_t>(half)};
    }
  }
  Resample(points, count, out);
}

/// Step 7: 2^32 - 1 and above, and negative extrapolations, give 0xFFFFFFFF.
uint32_t Narrow(int64_t value) {
  return value < 0 || value >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

/// Steps 3 to 7 into the camera's cached result. Out of line: a request that the cache answers,
/// the common one, needs neither its frame (the curves and the point list, 1.7 KB) nor its
/// registers.
[[gnu::noinline]] void Compute(CNoiseModel::sCameraRecord& record, const sRequest& q) {
  Sigmas sigma{};
  const bool precomputed = q.levelScale == kUnityGain && q.allowPrecomputed;
  const bool scaleNext = precomputed ? FromTables(record, q, sigma) : FromModel(record, q, sigma);
  int64_t result[kLevels];
  if (scaleNext && q.levelScale > kUnityGain) {
    ApplyLevelScale(sigma, q.levelScale, record.nonMonotonic != 0, result);
  } else {
    for (uint32_t i = 0; i < kLevels; ++i) {
      result[i] = sigma[i] >= 0xFFFFFFFF ? -1 : static_cast<int64_t>(sigma[i]);
    }
  }
  for (uint32_t i = 0; i < kLevels; ++i) record.cachedResult[i] = Narrow(result[i]);
  record.cacheValid = 1;
}

/// Step 1: a request of other levels than the 33 standard ones, or one that asks for them. The
/// sum of |levels[i] - L[i]| is 0 exactly when every level is the standard one, which a
/// comparison of the two lists tells word by word.
bool WantsPerLevel(const uint16_t* levels, uint8_t count, bool perLevel) {
  if (count != kLevels || perLevel || levels == nullptr) return true;
  return std::memcmp(levels, CNoiseModel::kStdLevel, sizeof(CNoiseModel::kStdLevel)) != 0;
}

/// Step 8, per level: between the neighbouring standard levels.
uint32_t AtLevel(const uint32_t* result, uint16_t x) {
  if (x == 0) return result[0];
  if (x >= 1023) return result[kLevels - 1];
  uint32_t k = 1;
  while (CNoiseModel::kStdLevel[k] < x) ++k;
  const uint64_t below = CNoiseModel::kStdLevel[k - 1], above = CNoiseModel::kStdLevel[k];
  return static_cast<uint32_t>((result[k - 1] * (above - x) + result[k] * (x - below)) /
                               (above - below));
}

}  // namespace

void CNoiseModel::GetStdTable(uint8_t camera, bool combineGains, bool secondModel,
                              bool quarterDigitalGain, bool allowPrecomputed, bool keyFlag,
                              uint16_t keyWord, uint16_t analogGain, uint16_t digitalGain,
                              uint16_t secondKeyWord, uint16_t levelScale, const uint16_t* levels,
                              uint8_t count, uint32_t* out, bool perLevel) {
  sCameraRecord& record = records_[camera];
  const bool perLevelOut = WantsPerLevel(levels, count, perLevel);
  const sCacheKey key{
      .flags = {combineGains, secondModel, quarterDigitalGain, allowPrecomputed, keyFlag},
      .words = {keyWord, analogGain, digitalGain, secondKeyWord, levelScale}};
  if (record.cacheValid == 0 || !(record.cacheKey == key)) {
    record.cacheKey = key;
    Compute(record, {.combineGains = combineGains,
                     .secondModel = secondModel,
                     .quarterDigitalGain = quarterDigitalGain,
                     .allowPrecomputed = allowPrecomputed,
                     .analogGain = analogGain,
                     .digitalGain = digitalGain,
                     .levelScale = levelScale});
  }
  if (!perLevelOut) {
    std::copy_n(record.cachedResult, kLevels, out);
    return;
  }
  for (uint8_t i = 0; i < count; ++i) out[i] = AtLevel(record.cachedResult, levels[i]);
}
