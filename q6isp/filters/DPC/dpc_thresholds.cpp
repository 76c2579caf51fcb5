// The threshold curves: the noise standard deviation at five signal levels (16.16), interpolated
// to the 33 curve points, sets the dynamic thresholds; the rest are constants of the mode.
#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/raw_proc_records.h"
#include "q6isp/filters/DPC/CDPCVelmoQ4.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace {

constexpr size_t kPoints = 33;
constexpr uint16_t kSignalLevels[5] = {0, 256, 512, 768, 1024};

/// The curve of group 1 in mode 2.
constexpr std::array<uint16_t, kPoints> kMode2Curve = [] {
  std::array<uint16_t, kPoints> curve{};
  for (size_t k = 0; k < kPoints; ++k) {
    curve[k] = k < 9 ? 1536 : k < 16 ? static_cast<uint16_t>(1664 + 128 * (k - 9)) : 2560;
  }
  return curve;
}();

constexpr uint16_t kGroup1Static = 1536, kGroup4 = 3584, kSeventhOpen = 0xFFFF;
/// The seventh curve is open below this point.
constexpr size_t kSeventhFirstPoint = 3;
constexpr uint8_t kQ = 15, kQ6 = 16;

/// σ at curve point 32k, linear between the two signal levels around it.
int64_t SigmaAt(const uint32_t (&s)[5], size_t k) {
  const int64_t p = 32 * static_cast<int64_t>(k);
  const size_t j = p <= 256 ? 1 : p <= 512 ? 2 : p <= 768 ? 3 : 4;
  const int64_t low = static_cast<int32_t>(s[j - 1]), high = static_cast<int32_t>(s[j]);
  return low +
         (high - low) * (p - kSignalLevels[j - 1]) / (kSignalLevels[j] - kSignalLevels[j - 1]);
}

/// (m σ + 0.5) in 16.16 to an integer, in 32-bit arithmetic.
uint16_t Scaled(int64_t sigma, uint32_t m) {
  return static_cast<uint16_t>((m * static_cast<uint32_t>(sigma) + 0x8000u) >> 16);
}

}  // namespace

void CDPCVelmoQ4::Gain2ThresholdsQ4(uint32_t tuningId, bool flag, uint16_t analogGain,
                                    uint16_t digitalGain, uint16_t ispGain, uint16_t whiteLevelGain,
                                    uint32_t integrationTimeUs, uint16_t lux, bool combinedPixel,
                                    bool noiseModelFlag, bool thirdNoiseFlag, uint16_t noiseMode,
                                    uint16_t sensorConfig, sRawProcDPCQ4Settings* settings) {
  uint32_t s[5] = {};
  if (CNoiseModel::instance != nullptr) {
    const auto gain = base::SaturateCast<uint16_t>(
        static_cast<float>(whiteLevelGain) / 256.0f * static_cast<float>(digitalGain) + 0.5f);
    CNoiseModel::instance->GetStdTableByID(tuningId, false, flag, combinedPixel, noiseModelFlag,
                                           thirdNoiseFlag, sensorConfig, analogGain, gain,
                                           whiteLevelGain, noiseMode, kSignalLevels, 5, s, true);
  }
  const uint8_t mode =
      DPCModeGet(tuningId, analogGain, digitalGain, ispGain, lux, integrationTimeUs);

  auto& curves = settings->curves;
  for (size_t k = 0; k < kPoints; ++k) {
    const int64_t sigma = SigmaAt(s, k);
    curves[0][0][k] = 0;
    curves[1][0][k] = mode == 2 ? kMode2Curve[k] : kGroup1Static;
    curves[2][0][k] = Scaled(sigma, 4);
    curves[3][0][k] = 0;
    curves[4][0][k] = kGroup4;
    curves[5][0][k] = Scaled(sigma, 5);
    settings->seventhCurve[0][k] = k < kSeventhFirstPoint ? kSeventhOpen : Scaled(sigma, 5);
  }
  for (size_t plane = 1; plane < 4; ++plane) {
    for (auto& group : curves) std::copy_n(group[0], kPoints, group[plane]);
    std::copy_n(settings->seventhCurve[0], kPoints, settings->seventhCurve[plane]);
  }
  std::fill_n(settings->q, 6, kQ);
  settings->q[6] = kQ6;
}
