// The spatial noise filter's per-frame tables: from the sensor's noise model at the frame's gains
// and the colour matrix, the luma standard-deviation table, the 17 x 17 chroma tables and five
// thresholds, kept in the driver until NFApply writes them.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/CISPNOIProcDrvQ8.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

constexpr unsigned kLevels = 33;

/// 0-256 in steps of 16, 288-512 in steps of 32, 576-1024 in steps of 64.
constexpr auto kSignalLevels = [] {
  std::array<uint16_t, kLevels> levels{};
  for (unsigned i = 0; i < kLevels; ++i) {
    levels[i] = static_cast<uint16_t>(i <= 16   ? 16 * i
                                      : i <= 24 ? 256 + 32 * (i - 16)
                                                : 512 + 64 * (i - 24));
  }
  return levels;
}();
static_assert(kSignalLevels[16] == 256 && kSignalLevels[24] == 512 && kSignalLevels[32] == 1024);

/// m sqrt(base + d / m); 0 for a zero weight, whose term does not take part.
float Term(double m, float base, float d) {
  if (m == 0.0) return 0.0f;
  return static_cast<float>(m * std::sqrt(base + d / m));
}

/// r^2 (y0 + d / r): a channel's variance from green's; 0 for a zero ratio.
float ChannelVariance(float r, float y0, float d) {
  if (r == 0.0f) return 0.0f;
  return r * r * (y0 + d / r);
}

/// The tuning object of the sensor, or the default one while no tuning service exists.
CSensorTuningParam* TuningOf(uint32_t sensorId) {
  if (CTuningParamService::instance != nullptr)
    return CTuningParamService::instance->TuningParamsByID(sensorId);
  static CSensorTuningParam* fallback = nullptr;
  if (fallback == nullptr) fallback = new CSensorTuningParam("NFTuningDefault", nullptr);
  return fallback;
}

}  // namespace

void CISPNOIProcDrvQ8::NFProcess(uint32_t sensorId, bool b1, uint8_t lumaGain,
                                 uint8_t thresholdGain, uint16_t p1, uint16_t, uint16_t p2,
                                 uint16_t p3, bool b2, bool b3, uint16_t p0, uint16_t p4,
                                 uint32_t gainRatio, bool tuningVariant,
                                 const q6isp::wire::sBTRGGB16* gains, const int16_t* csc) {
  uint32_t deviations[kLevels] = {};
  if (CNoiseModel::instance != nullptr) {
    CNoiseModel::instance->GetStdTableByID(sensorId, false, b1, b2, b3, false, p0, p1, p2, p3, p4,
                                           kSignalLevels.data(), kLevels, deviations, false);
  }
  float s[kLevels];
  for (unsigned i = 0; i < kLevels; ++i) s[i] = static_cast<float>(deviations[i]);
  if (gainRatio != 0 && gainRatio < 1024) {
    const float g = static_cast<float>(gainRatio) / 1024.0f;
    for (unsigned i = 1; i < kLevels; ++i)
      s[i] = g * std::sqrt(s[0] * s[0] + (s[i] * s[i] - s[0] * s[0]) / g);
    s[0] = g * s[0];
  }

  // Per-channel variances relative to green; without a green gain the channels keep green's.
  const float green = gains->gr;
  const float rg = green != 0.0f ? gains->r / green : 1.0f;
  const float bg = green != 0.0f ? gains->b / green : 1.0f;
  float y[kLevels], rv[kLevels], bv[kLevels];
  for (unsigned i = 0; i < kLevels; ++i) y[i] = s[i] * s[i];
  for (unsigned i = 0; i < kLevels; ++i) {
    rv[i] = ChannelVariance(rg, y[0], y[i] - y[0]);
    bv[i] = ChannelVariance(bg, y[0], y[i] - y[0]);
  }
  double m[9];
  for (unsigned k = 0; k < 9; ++k) m[k] = std::fabs(csc[k] / 4096.0);
  float luma[kLevels], cb[kLevels], cr[kLevels];
  for (unsigned i = 0; i < kLevels; ++i) {
    const float dR = rv[i] - rv[0], dG = y[i] - y[0], dB = bv[i] - bv[0];
    luma[i] = Term(m[0], rv[0], dR) + Term(m[1], y[0], dG) + Term(m[2], bv[0], dB);
    cb[i] = Term(m[3], rv[0], dR) + Term(m[4], y[0], dG) + Term(m[5], bv[0], dB);
    cr[i] = Term(m[6], rv[0], dR) + Term(m[7], y[0], dG) + Term(m[8], bv[0], dB);
  }
  luma[0] = 4.0f * luma[0];

  sCLRProcNFConfigQ6 tuning{};
  TuningOf(sensorId)->NFSettingQ6(tuningVariant, &tuning);
  const uint64_t k = (uint64_t{tuning.scale} * lumaGain) >> 7;
  uint32_t samples[kLevels];
  ResampleLuma(luma, samples);
  for (unsigned j = 0; j < kLevels; ++j)
    lumaStd_[j] =
        static_cast<uint16_t>(std::min<uint64_t>((samples[j] * k + (1u << 25)) >> 26, 0xFFFF));
  StoreChroma(cb, cr, tuning.threshold[1], thresholdGain);
  StoreThresholds(tuning.threshold, k, thresholdGain);
}

// From the noise model's grid 64 x level onto the uniform grid 2048 j, rounded.
void CISPNOIProcDrvQ8::ResampleLuma(const float* luma, uint32_t* samples) {
  unsigned i = 1;
  for (unsigned j = 0; j < kLevels; ++j) {
    const float target = 2048.0f * j;
    while (i < kLevels - 1 && 64.0f * kSignalLevels[i] < target) ++i;
    const float low = 64.0f * kSignalLevels[i - 1], high = 64.0f * kSignalLevels[i];
    const float sample = luma[i - 1] + (luma[i] - luma[i - 1]) * (target - low) / (high - low);
    samples[j] = base::SaturateCast<uint32_t>(std::trunc(sample + 0.5f));
  }
}

void CISPNOIProcDrvQ8::StoreChroma(const float* cb, const float* cr, uint32_t t1,
                                   uint8_t thresholdGain) {
  static constexpr unsigned kSamples[17] = {32, 30, 28, 26, 24, 20, 16, 8, 0,
                                            8,  16, 20, 24, 26, 28, 30, 32};
  const uint64_t u = uint64_t{t1} * thresholdGain;
  uint32_t a[17], b[17];
  for (unsigned n = 0; n < 17; ++n) {
    const uint32_t sampleA = base::SaturateCast<uint32_t>(std::trunc(cb[kSamples[n]] + 0.5f));
    const uint32_t sampleB = base::SaturateCast<uint32_t>(std::trunc(cr[kSamples[n]] + 0.5f));
    a[n] = static_cast<uint32_t>((sampleA * u) >> 17);
    b[n] = static_cast<uint32_t>((sampleB * u) >> 17);
  }
  for (unsigned r = 0; r < 17; ++r) {
    for (unsigned c = 0; c < 17; ++c) {
      chromaCb_[r][c] = static_cast<uint16_t>((a[r] + b[c] + 0x8000u) >> 16);
      chromaCr_[r][c] = static_cast<uint16_t>((b[r] + a[c] + 0x8000u) >> 16);
    }
  }
}

void CISPNOIProcDrvQ8::StoreThresholds(const uint32_t* t, uint64_t k, uint8_t thresholdGain) {
  const uint32_t q = 16u * thresholdGain;
  const auto divisor = static_cast<uint32_t>(k);
  auto divided = [&](uint32_t value) {
    return static_cast<uint8_t>(
        std::min<uint32_t>(base::DivideOrZero(q * value, divisor) >> 7, 255));
  };
  auto rounded = [&](uint32_t value) {
    return static_cast<uint8_t>(std::min<uint32_t>((q * value + 0x10000u) >> 17, 255));
  };
  t0_ = divided(t[0]);
  t1_ = divided(t[2]);
  t2_ = rounded(t[3]);
  t3_ = divided(t[4]);
  t4_ = rounded(t[5]);
}
