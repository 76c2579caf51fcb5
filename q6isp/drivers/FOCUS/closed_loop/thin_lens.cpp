/*
 * Converts between lens position, image distance and object distance by the thin-lens equation.
 * Fixed-point inputs are turned into floating point, and results that return to integers go
 * through saturating casts. A position becomes an object distance through ImageDistanceOfPosition,
 * InverseObjectDistance and ObjectDistance in turn; PositionOfInverseObjectDistance goes the other
 * way in one step.
 */
#include "thin_lens.h"

#include <algorithm>
#include <limits>

#include "base/arithmetic.h"

namespace closed_loop {

double ImageDistance(double focalMm, double objectMm) {
  return 1.0 / (1.0 / focalMm - 1.0 / objectMm);
}

double FocalLength(double imageMm, double objectMm) {
  return 1.0 / (1.0 / imageMm + 1.0 / objectMm);
}

int32_t FocusOffsetFromPoints(int32_t focalQ16, std::span<const FocusPoint> points) {
  if (points.empty()) return 0;
  const double focal = focalQ16 / 65536.0;
  double sum = 0.0;
  for (const FocusPoint& point : points) {
    // The image distance goes from mm to µm here to match positionUm; the Q8 scale is applied
    // once, to the mean.
    sum += 1000.0 * ImageDistance(focal, point.distanceMm) - point.positionUm;
  }
  return base::SaturateCast<int32_t>(sum / static_cast<double>(points.size()) * 256.0);
}

int32_t TemperatureCorrectedFocalLength(int32_t focalQ16, float temperature, float reference,
                                        float coefficientUmPerC) {
  // µm x 65536 / 1000 is Q16 mm, the scale of the nominal focal length.
  return base::SaturateCast<int32_t>((temperature - reference) * coefficientUmPerC * 65536.0f /
                                         1000.0f +
                                     static_cast<float>(focalQ16));
}

int32_t ImageDistanceOfPosition(int32_t focusOffsetQ8, int32_t positionQ8) {
  // Widened before the addition, so two large Q8 values cannot overflow 32 bits. With 1024000 at
  // position 0 the sum is 262144000, and a thousandth of it is 262144, or 4 mm.
  const int64_t sum = (static_cast<int64_t>(focusOffsetQ8) + positionQ8) * 256;
  return base::SaturateCast<int32_t>(static_cast<double>(sum) * 0.001);
}

double PositionOfImageDistance(int32_t focusOffsetQ8, int32_t imageQ16) {
  return imageQ16 / 256.0 / 0.001 - focusOffsetQ8;
}

float InverseObjectDistance(int32_t focalQ16, int32_t imageQ16) {
  // Each term in single precision, as the drivers keep them; a zero distance gives infinity and
  // the limits below take it.
  const float focal = 256.0f / static_cast<float>(focalQ16);
  const float image = 256.0f / static_cast<float>(imageQ16);
  return focal - image;
}

int32_t ObjectDistance(float inverse, NearLimit limit) {
  constexpr float kNear = 0.0001f;
  constexpr float kTiny = 1e-8f;
  switch (limit) {
    case NearLimit::kWithinTenThousandth:
      // 0.1 / 0.0001 = 1000 is the smallest magnitude this rule can give. Zero passes through the
      // clamp and is caught before the division.
      inverse = std::clamp(inverse, -kNear, kNear);
      break;
    case NearLimit::kAwayFromZero:
      // Zero counts as positive here, so this rule turns it into 0.1 / 1e-8 = 10000000 rather than
      // the largest integer.
      if (inverse >= 0.0f && inverse < kTiny) inverse = kTiny;
      if (inverse < 0.0f && inverse > -kTiny) inverse = -kTiny;
      break;
  }
  if (inverse == 0.0f) return std::numeric_limits<int32_t>::max();
  return base::SaturateCast<int32_t>(0.1f / inverse);
}

int32_t PositionOfInverseObjectDistance(int32_t focalQ16, int32_t inverse, int32_t focusOffsetQ8) {
  const double a = 256.0 / (focalQ16 / 65536.0);
  // inverse / 65536 is 256 / cm, and a tenth of that is 256 / mm, the same scale as a. The sum is
  // then 256 / v, and 65536000 = 256 x 256 x 1000 turns it into v in Q8 µm.
  const double b = -(inverse / 65536.0) / 10.0;
  const int32_t image = base::SaturateCast<int32_t>(65536000.0 / (a + b));
  return base::WrappingSubtract(image, focusOffsetQ8);
}

int32_t HyperfocalDistance(int32_t focalQ16, float k) {
  const float f = static_cast<float>(focalQ16) / 65536.0f;
  const int32_t cm = base::SaturateCast<int32_t>((f + f * f / k) * 0.1f);
  // The distance was already cut to whole cm, so 358.8 gives 358 x 256 = 91648. With k = 0 the
  // first cast saturates; the 64-bit product then saturates again instead of wrapping.
  return base::SaturateCast<int32_t>(static_cast<int64_t>(cm) * 256);
}

}  // namespace closed_loop
