/*
 * Predicts lens position from coil current and the current code from position, corrected for
 * gravity. FacesSet stores the two calibrations, Blend mixes them into one, and TargetPosition and
 * CodeFor read only that mix. Call Blend after FacesSet, since new faces do not reach the mix
 * until then.
 */
#include "q6isp/drivers/FOCUS/gcol_model.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q6isp::focus {
namespace {
constexpr float kQ8 = 256.0F;

float Mix(float wu, float a, float wd, float b) { return wu * a + wd * b; }

// Mixing coefficients gives the same curve as mixing the two cubics' values at each argument.
closed_loop::Cubic<float> Mix(float wu, const closed_loop::Cubic<float>& a, float wd,
                              const closed_loop::Cubic<float>& b) {
  return {.c0 = Mix(wu, a.c0, wd, b.c0),
          .c1 = Mix(wu, a.c1, wd, b.c1),
          .c2 = Mix(wu, a.c2, wd, b.c2),
          .c3 = Mix(wu, a.c3, wd, b.c3)};
}
}  // namespace

void GcolModel::FacesSet(const Face& faceUp, const Face& faceDown) {
  up = faceUp;
  down = faceDown;
}

void GcolModel::Blend(float gz) {
  // The weights add up to 1: gz = 0.5 gives 0.75 up and 0.25 down. gz is not limited, so values
  // beyond ±1 extrapolate.
  const float wu = (gz + 1) / 2;
  const float wd = (1 - gz) / 2;
  mix.current = Mix(wu, up.current, wd, down.current);
  mix.position = Mix(wu, up.position, wd, down.position);
  mix.linearBottomCode = Mix(wu, up.linearBottomCode, wd, down.linearBottomCode);
  mix.linearTopCode = Mix(wu, up.linearTopCode, wd, down.linearTopCode);
  mix.linearBottomZ = Mix(wu, up.linearBottomZ, wd, down.linearBottomZ);
  mix.linearTopZ = Mix(wu, up.linearTopZ, wd, down.linearTopZ);
  mix.bottomStop = Mix(wu, up.bottomStop, wd, down.bottomStop);
  mix.topStop = Mix(wu, up.topStop, wd, down.topStop);
}

int32_t GcolModel::TargetPosition(int d) const {
  const float code = static_cast<float>(d);
  float zq = 0;
  if (code < mix.linearBottomCode) {
    // The slope is µm per mA at the end of the range, so the code difference is divided into mA
    // first. The line starts from the calibrated end position, not from the cubic's value.
    const float slope = mix.position.Slope(MilliampsOf(mix.linearBottomCode));
    zq = mix.linearBottomZ + (code - mix.linearBottomCode) / kCodesPerMilliamp * slope * kQ8;
  } else if (code > mix.linearTopCode) {
    const float slope = mix.position.Slope(MilliampsOf(mix.linearTopCode));
    zq = mix.linearTopZ + (code - mix.linearTopCode) / kCodesPerMilliamp * slope * kQ8;
  } else {
    zq = mix.position(MilliampsOf(code)) * kQ8;
  }
  const int32_t z = base::SaturateCast<int32_t>(zq);
  const int32_t low = base::SaturateCast<int32_t>(mix.bottomStop * kQ8);
  const int32_t high = base::SaturateCast<int32_t>(mix.topStop * kQ8);
  // The low stop is applied last and wins if the two ever cross.
  return std::max(low, std::min(z, high));
}

int16_t GcolModel::CodeFor(int32_t z) const {
  const float milliamps = mix.current(static_cast<float>(z) / kQ8);
  // Unlike TargetPosition's argument, the result includes the 512 offset: 10 mA gives 85 + 512 =
  // 597. Saturating to 16 bits before the addition keeps an extreme current within the clamp's
  // reach.
  const int code = base::SaturateCast<int16_t>(milliamps * kCodesPerMilliamp) + kZeroCurrent;
  return static_cast<int16_t>(std::clamp(code, 0, 1023));
}

}  // namespace q6isp::focus
