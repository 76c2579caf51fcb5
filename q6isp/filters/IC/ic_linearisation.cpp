// The two sensor-linearisation curves of an HDR configuration: entry i maps raw level i × 256,
// less the black level, onto the full 16-bit range at the curve's white level. Single precision.
#include <cmath>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/ic_black_level.h"

namespace q6isp {
namespace {

constexpr uint32_t kSaturated = 65535;
constexpr uint16_t kUnityGain = 256;

/// 2^bits over the span from black to white; infinite for an empty span.
float CurveFactor(unsigned bitsPerPixel, int64_t white, uint32_t blackRaw) {
  const int64_t span = white - int64_t{blackRaw};
  const float full = std::ldexp(1.0f, static_cast<int>(bitsPerPixel));
  return span == 0 ? std::numeric_limits<float>::infinity() : full / static_cast<float>(span);
}

/// A white level below the black gives a curve of zeros.
void CurveFill(Le<uint32_t> (&curve)[sMetaDataLinearisation::kCurvePoints], float factor,
               uint32_t black) {
  for (size_t i = 0; i < sMetaDataLinearisation::kCurvePoints; ++i) {
    const int64_t x = std::max<int64_t>(static_cast<int64_t>(i) * 256 - black, 0);
    uint32_t entry = factor < 0 ? 0 : base::SaturateCast<uint32_t>(factor * static_cast<float>(x));
    if (entry > kSaturated - 1) entry = kSaturated;
    curve[i] = entry;
  }
}

}  // namespace

void HDRSlinCurvesWrite(const sSensorHDRInfo& info, unsigned bitsPerPixel, int32_t blackOverride,
                        int32_t adjustment, sMetaData& record) {
  const unsigned shift = 16 - bitsPerPixel;
  const uint32_t pedestal = blackOverride != -1 ? static_cast<uint32_t>(blackOverride) & 0xFFFF
                                                : uint32_t{info.blackLevel};
  // The dynamic black of the first group is on the statistics' scale and is added as it stands.
  const int32_t black16 = static_cast<int32_t>(pedestal << shift) +
                          static_cast<int32_t>(record.sensor.blackLevel[0][0].get()) + adjustment;
  const uint32_t black = static_cast<uint32_t>(black16) & 0xFFFF;
  const uint32_t blackRaw = black >> shift;
  sMetaDataLinearisation& out = record.linearisation;

  const float first = CurveFactor(bitsPerPixel, info.whiteLevel, blackRaw);
  CurveFill(out.curve[0], first, black);
  record.head.blackLevel = static_cast<int16_t>(black16);
  out.curveScale[0] = base::SaturateCast<uint16_t>(first * 256.0f);
  const uint64_t secondWhite16 = uint64_t{info.secondWhiteLevel} << shift;
  out.kneeLevel = base::SaturateCast<uint32_t>(first * static_cast<float>(secondWhite16));

  const float second = CurveFactor(bitsPerPixel, info.secondWhiteLevel, blackRaw);
  CurveFill(out.curve[1], second, black);
  out.whiteLevel = info.whiteLevel;
  record.head.blackLevelGain = kUnityGain;
  out.curveScale[1] = base::SaturateCast<uint16_t>(second * 256.0f);
}

}  // namespace q6isp
