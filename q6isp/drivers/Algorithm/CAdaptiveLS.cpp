// The first adaptive shading stage: colour temperature tracking, the radial reference planes and
// the interpolated plane 2.
#include "q6isp/drivers/Algorithm/CAdaptiveLS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "vrn/core/CLogger.h"

namespace {

using Profile = CAdaptiveLS::Profile;

// Follows the scene's colour temperature and rewrites plane 2 of a shading profile to match it.
// SetParamsFullImage has to come before SetParamsCroppedImage, which derives the distance map from
// the image size and then the reference planes from that map. For a frame, UpdateT moves the
// temperature and reports whether the plane needs new gains; UpdateALS then rebuilds the reference
// planes from the profile and copies or blends them back into it. forceFlag, lastFrameAllowed and
// the reference temperatures link the setters to these two steps.
constexpr uint32_t kNeutralCCT = 4000;
constexpr uint32_t kBrightLux = 20000;
constexpr int64_t kBrightRange = 65535 - kBrightLux;  // 45535
constexpr int kGainShift = 47;  // the polynomial's gain has 12 fractional bits after it

/// Coefficients of r^4, r^3, r^2, r per reference CCT.
constexpr std::array<std::array<int64_t, 4>, 4> kDefaultPolynomials = {{
    {930359, -13792700416LL, 4221446876930LL, 0},
    {0, 0, 0, 0},
    {-28745728, 22309400049LL, -4466321063936LL, 0},
    {-32765952, 30741199239LL, -6537030342656LL, 0},
}};

uint32_t IntegerSqrtRounded(uint64_t n) {
  uint64_t root = 0;
  for (int bit = 15; bit >= 0; --bit) {  // 16 steps: roots below 65536
    const uint64_t candidate = root | (uint64_t{1} << bit);
    if (candidate * candidate <= n) root = candidate;
  }
  // Rounds to nearest, since (root + 0.5)² lies just above root x (root + 1): 6 gives 2 and 7
  // gives 3.
  if (root * (root + 1) < n) ++root;
  return static_cast<uint32_t>(root);
}

}  // namespace

CAdaptiveLS::CAdaptiveLS() : interpolation(new CInterpolation), polynomial(kDefaultPolynomials) {}

CAdaptiveLS::~CAdaptiveLS() { delete interpolation; }

void CAdaptiveLS::getALS2state(q6isp::wire::sALS2state* state) {
  // Clears only the bytes in front of method; whatever follows it in the record is left to the
  // caller.
  std::memset(state, 0, offsetof(q6isp::wire::sALS2state, method));
  state->method = method;
}

void CAdaptiveLS::SetCameraChannel(uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                   uint16_t) {}
int CAdaptiveLS::prepareThumbnailGainMaps(uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t,
                                          uint32_t, uint32_t) {
  return 0;
}
void CAdaptiveLS::ApplyALS2(uint32_t, uint32_t, int16_t, Profile*, const float*, const float*,
                            const uint8_t*, const uint8_t*, bool, bool) {}
void CAdaptiveLS::ApplyALS2BaseProfile(int16_t, Profile*, bool, bool, bool) {}
bool CAdaptiveLS::ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet*) { return true; }
void CAdaptiveLS::getInvThumbMap() {}

void CAdaptiveLS::ALSFastmodeEnable(bool enable) {
  CLogger::Log("CAdaptiveLS::%s(%d) line %d: setting fastModeEn = %d \n", "ALSFastmodeEnable",
               enable ? 1 : 0, 843, enable ? 1 : 0);
  fastMode = enable;
}

void CAdaptiveLS::SetEnable(bool enable, eCIspALSMethod newMethod) {
  // Only the change from off to on forces an update; enabling again while enabled leaves the
  // tracking undisturbed.
  if (enable && !enabled) forceFlag = true;
  enabled = enable;
  method = newMethod;
  if (!enable) {
    lastFrameAllowed = false;
    currentCCT = kNeutralCCT;
  }
}

void CAdaptiveLS::SetALSManualCCT(unsigned int valid, unsigned int cct) {
  cctInputValid = valid;
  cctInput = cct;
}

void CAdaptiveLS::SetCCTLimits(unsigned int lower, unsigned int upper) {
  cctLowerLimit = lower;
  cctUpperLimit = upper;
}

void CAdaptiveLS::SetCCTConvSpeed(unsigned int a, unsigned int b) {
  // The speed is kept in 255ths and truncated: 1/4 becomes 63. A zero b gives speed 0, with which
  // the IIR filter does not move at all.
  speed = static_cast<uint32_t>(base::DivideOrZero(uint64_t{a} * 255, uint64_t{b}));
  speedDenominator = 255;
}

void CAdaptiveLS::SetCCTTableForALS(unsigned char count, const unsigned int* ccts) {
  const size_t n = std::min<size_t>(count, kReferences);
  // The temperatures have to ascend, because UseAllCCTsForALSC finds the neighbouring pair by
  // comparing them in order. Entries beyond count keep their values.
  for (size_t i = 0; i < n; ++i) referenceCCT[i] = ccts[i];
}

bool CAdaptiveLS::SetALSPolynomialTable(unsigned char index, unsigned char count, unsigned int cct,
                                        const long long* coefficients) {
  if (index >= kReferences) return false;
  const size_t n = std::min<size_t>(count, kCoefficients);
  // One count serves all references, so the last call decides how many coefficients
  // GetALSPolynomialTable returns for each. Coefficients beyond n keep their old values and still
  // enter the sum.
  coefficientCount = static_cast<uint8_t>(n);
  referenceCCT[index] = cct;
  for (size_t i = 0; i < n; ++i) polynomial[index][i] = coefficients[i];
  return true;
}

bool CAdaptiveLS::GetALSPolynomialTable(unsigned char index, unsigned char* count,
                                        unsigned int* cct, long long* coefficients) const {
  if (index >= kReferences) return false;
  *count = coefficientCount;
  *cct = referenceCCT[index];
  // The caller's array needs room for coefficientCount values.
  for (size_t i = 0; i < coefficientCount; ++i) coefficients[i] = polynomial[index][i];
  return true;
}

void CAdaptiveLS::EnableHalfALSC(bool half) {
  // Used as a shift of the column count: with 17 columns, 1 leaves 8 adaptive columns and gives
  // the other 9 reference 1.
  halfMode = half ? 1 : 0;
  forceFlag = true;
}

void CAdaptiveLS::SuspendALSUpdates(bool suspend) {
  // Resuming forces one update, so that a temperature change missed during the suspension is
  // caught up.
  if (suspended && !suspend) forceFlag = true;
  suspended = suspend;
}

void CAdaptiveLS::SetParamsFullImage(unsigned int width, unsigned int height) {
  halfWidth = width >> 1;
  halfHeight = height >> 1;
}

void CAdaptiveLS::SetParamsCroppedImage(const sLSParamsCropped*, const Profile* profile) {
  gridOriginX = profile->gridOriginX;
  gridOriginY = profile->gridOriginY;
  gridSpacingX = profile->gridSpacingX;
  gridSpacingY = profile->gridSpacingY;
  // The limits keep the loops inside the distance map and the reference planes, which have a fixed
  // row length of kCols. The profile's planes keep their own row length.
  gridCols = std::min<uint32_t>(profile->gridCols, kCols);
  gridRows = std::min<uint32_t>(profile->gridRows, kRows);
  GenerateDistanceMap();
  GenerateReferenceALSCTables(*profile);
  lastFrameAllowed = false;
  currentCCT = kNeutralCCT;
}

void CAdaptiveLS::GenerateDistanceMap() {
  // The centre is half of the halved size: a width of 4,000 gives halfWidth 2,000 and cx 1,000.
  // Grid origin and spacing therefore have to count in units of two pixels.
  const int64_t cx = halfWidth >> 1;
  const int64_t cy = halfHeight >> 1;
  for (uint32_t r = 0; r < gridRows; ++r) {
    for (uint32_t c = 0; c < gridCols; ++c) {
      // Signed 64-bit arithmetic, as grid points left of or above the centre give negative
      // differences.
      const int64_t dx = std::abs(int64_t{gridOriginX} + int64_t{c} * gridSpacingX - cx);
      const int64_t dy = std::abs(int64_t{gridOriginY} + int64_t{r} * gridSpacingY - cy);
      distanceMap[r * kCols + c] =
          static_cast<int32_t>(IntegerSqrtRounded(static_cast<uint64_t>(dx * dx + dy * dy)));
    }
  }
}

void CAdaptiveLS::GenerateReferenceALSCTables(const Profile& profile) {
  const uint32_t cols = profile.gridCols;
  for (uint32_t r = 0; r < gridRows; ++r) {
    for (uint32_t c = 0; c < gridCols && r * cols + c < q6isp::wire::kLSCMaxCells; ++c) {
      // The fourth power of the distance times a coefficient can exceed 64 bits.
      const __int128 d = distanceMap[r * kCols + c];
      const uint64_t gain = profile.plane[2][r * cols + c];
      for (size_t k = 0; k < kReferences; ++k) {
        const auto& p = polynomial[k];
        // A signed sum: a polynomial below zero gives no gain rather than wrapping.
        const __int128 sum =
            p[0] * d * d * d * d + p[1] * d * d * d + p[2] * d * d + p[3] * d + (__int128{1} << 59);
        // 2^59 stands for a gain of 1, which the shift turns into 4,096. With the default
        // reference 0 a distance of 100 gives 4,298, so a gain of 1,000 becomes 1,049. A
        // polynomial of zeros leaves the gain as it is.
        const __int128 g = sum < 0 ? 0 : sum >> kGainShift;
        const __int128 product = (g * gain) >> 12;
        referencePlane[k][r * kCols + c] = static_cast<uint16_t>(product > 65535 ? 65535 : product);
      }
    }
  }
}

void CAdaptiveLS::CopyReference(size_t reference, size_t begin, size_t end, Profile* profile) {
  const uint32_t cols = profile->gridCols;
  for (uint32_t r = 0; r < gridRows; ++r) {
    // Columns run from begin up to but not including end, so equal bounds copy nothing.
    for (size_t c = begin; c < end && c < gridCols; ++c) {
      profile->plane[2][r * cols + c] = referencePlane[reference][r * kCols + c];
    }
  }
}

void CAdaptiveLS::InterpolatePlane(size_t lo, size_t hi, uint32_t cct, size_t end,
                                   Profile* profile) {
  // The weights are crossed: the distance to one reference weighs the other's plane. For 3,500
  // between 3,000 and 5,000, gains of 1,000 and 2,000 give (2,000 x 500 + 1,000 x 1,500) / 2,000 =
  // 1,250.
  const int64_t toLo = std::abs(int64_t{referenceCCT[lo]} - cct);
  const int64_t toHi = std::abs(int64_t{referenceCCT[hi]} - cct);
  const uint32_t cols = profile->gridCols;
  for (uint32_t r = 0; r < gridRows; ++r) {
    for (size_t c = 0; c < end && c < gridCols; ++c) {
      const int64_t v = base::DivideOrZero(
          referencePlane[hi][r * kCols + c] * toLo + referencePlane[lo][r * kCols + c] * toHi,
          toLo + toHi);
      profile->plane[2][r * cols + c] = static_cast<uint16_t>(v);
    }
  }
}

void CAdaptiveLS::UseAllCCTsForALSC(uint32_t cct, Profile* profile) {
  const auto& t = referenceCCT;
  const size_t cols = gridCols;
  // Temperatures outside the table take the nearest end plane; nothing is extrapolated.
  if (cct <= t[0]) {
    CopyReference(0, 0, cols, profile);
  } else if (cct >= t[3]) {
    CopyReference(3, 0, cols, profile);
  } else if (cct == t[1]) {
    CopyReference(1, 0, cols, profile);
  } else if (cct == t[2]) {
    CopyReference(2, 0, cols, profile);
  } else {
    const size_t lo = cct < t[1] ? 0 : (cct < t[2] ? 1 : 2);
    InterpolatePlane(lo, lo + 1, cct, cols, profile);
  }
  // In half mode this overwrites the right-hand columns with reference 1; otherwise the shift is 0
  // and the range is empty.
  CopyReference(1, cols >> halfMode, cols, profile);
}

void CAdaptiveLS::UseSpecifiedCCTsForALSC(uint32_t cct, Profile* profile) {
  // The outer mode blends references 0 and 3 and skips the two between them; otherwise the inner
  // pair 1 and 2 is used.
  const size_t lo = operationMode == kALSCOuterCCTs ? 0 : 1;
  const size_t hi = operationMode == kALSCOuterCCTs ? 3 : 2;
  const size_t end = gridCols >> halfMode;
  if (cct > referenceCCT[lo] && cct < referenceCCT[hi]) {
    InterpolatePlane(lo, hi, cct, end, profile);
  } else if (cct >= referenceCCT[hi]) {
    CopyReference(hi, 0, end, profile);
  } else {
    CopyReference(0, 0, end, profile);
  }
  CopyReference(1, end, gridCols, profile);
}

void CAdaptiveLS::UpdateALS(unsigned int cct, Profile* profile) {
  if (!enabled) return;
  currentCCT = cct;
  // Plane 2 is both the input here and the output below, so the caller has to pass the base gains
  // each time. A plane that was already adapted would have the correction applied twice.
  GenerateReferenceALSCTables(*profile);
  if (operationMode == kALSCAllCCTs) {
    UseAllCCTsForALSC(cct, profile);
  } else {
    UseSpecifiedCCTsForALSC(cct, profile);
  }
}

// Takes the current temperature in *cct and replaces it with the next one. Returns 1 if the
// shading has to be rebuilt, else 0.
int CAdaptiveLS::UpdateT(const sLsConfigMeta* inputs, unsigned int* cct) {
  const uint32_t cur = *cct;
  int64_t target = kNeutralCCT;
  if (cctInputValid != 0) {
    target = cctInput;
    // A limit of 0 on either side switches the limiting off.
    if (cctLowerLimit != 0 && cctUpperLimit != 0) {
      int64_t lo = cctLowerLimit;
      int64_t hi = cctUpperLimit;
      const int64_t lux = inputs->lux;
      if (lux > kBrightLux) {
        // In bright light both limits move toward the neutral temperature.
        lo = ((65535 - lux) * lo + (lux - kBrightLux) * kNeutralCCT) / kBrightRange;
        // At 29,107 lux, a fifth of the range, limits of 3,000 and 6,000 become 3,200 and 5,600;
        // at 65,535 both are 4,000.
        hi = ((65535 - lux) * hi + (lux - kBrightLux) * kNeutralCCT) / kBrightRange;
      }
      // Should the limits cross, the lower one wins; std::clamp would be undefined there.
      target = std::max<int64_t>(lo, std::min<int64_t>(hi, cctInput));
    }
  }
  const auto filtered = [&] {
    if (cctFilter != kCCTFilterIIR) return static_cast<uint32_t>(target);
    // With speed 63 a step from 4,000 toward 5,000 gives (63 x 5,000 + 192 x 4,000) / 255 = 4,247.
    // The signed operands keep a speed above the denominator from wrapping.
    return static_cast<uint32_t>(
        base::DivideOrZero(int64_t{speed} * target + (int64_t{speedDenominator} - speed) * cur,
                           int64_t{speedDenominator}));
  };
  uint32_t next = cur;
  int updated = 0;
  // A forced update passes over the suspension, the frame's permission and the dead band, but is
  // still filtered, so it may cover only part of the way.
  if (forceFlag) {
    forceFlag = false;
    next = filtered();
    updated = 1;
  } else if (!suspended && inputs->alsUpdateAllowed == 1) {
    if (std::abs(int64_t{cur} - target) > int64_t{deadBand}) {
      next = filtered();
      updated = 1;
    } else {
      // Inside the dead band the target is taken exactly, as the truncating filter could stop
      // short of it. An unchanged temperature still reports an update on the first allowed frame
      // after one that was not.
      next = static_cast<uint32_t>(target);
      updated = (cur != target || !lastFrameAllowed) ? 1 : 0;
    }
  }
  *cct = next;
  // Recorded even while suspended or forced. SetEnable and SetParamsCroppedImage clear it so that
  // the next allowed frame rebuilds the plane.
  lastFrameAllowed = inputs->alsUpdateAllowed != 0;
  return updated;
}
