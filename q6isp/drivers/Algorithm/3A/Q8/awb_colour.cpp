// Colour temperature and colour matrices: white point to and from CCT (linear in reciprocal
// temperature), the lux- and white-point-dependent colour matrix, its conversion into the output
// colour space, the display colour of a CCT, and the calibration matrices for the host.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {
// Row-major product a times b. `out` must not overlap either input, as it is written while they
// are still being read.
void Multiply3(const float* a, const float* b, float* out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    }
  }
}

// `out` must not be `v`, for the same reason.
void Apply3(const float* m, const float* v, float* out) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

/// Rounded half away from zero; positive entries at most 16383.
int32_t MatrixEntry(float v) { return std::min(awb::RoundToInt(v), 16383); }

/// The (x, y) of `mired` in a table by reciprocal temperature, linear between its entries.
template <size_t N>
void Interpolate(const sCCT2xyEntry (&table)[N], float mired, float* x, float* y) {
  // Expects entries in rising mired order and at least two of them. Outside the table the search
  // ends on the first or last pair, and the clamp on t holds the end value.
  size_t i = 1;
  while (i < N - 1 && table[i].mired < mired) ++i;
  const sCCT2xyEntry& a = table[i - 1];
  const sCCT2xyEntry& b = table[i];
  const float t = std::clamp(awb::DivideOrZero(mired - a.mired, b.mired - a.mired), 0.0f, 1.0f);
  *x = a.x + (b.x - a.x) * t;
  *y = a.y + (b.y - a.y) * t;
}
}  // namespace

// Expects x to fall along the table, in units of 1/256. Values beyond either end return that end's
// temperature. With a single entry one of the two tests holds, so the search is not reached.
uint32_t CAWBAFE::GetCCTFromColorRatio(float x, const sAWBX2CCTEntry* table) const {
  const uint32_t n = std::clamp<uint32_t>(x2CCTCount, 1, kX2CCTEntries);
  const int32_t X = awb::RoundToInt(x * 256.0f);
  if (X >= table[0].x) return table[0].cct;
  if (X <= table[n - 1].x) return table[n - 1].cct;
  uint32_t i = 1;
  while (i < n - 1 && table[i].x > X) ++i;
  const float x0 = table[i - 1].x;
  const float x1 = table[i].x;
  const float t = awb::DivideOrZero(static_cast<float>(X) - x0, x1 - x0);
  // Interpolation runs in reciprocal temperature: halfway between 2500 and 5000 is the mean of 400
  // and 200, so 300, or about 3333 K and not 3750 K.
  const float r0 = 1e6f / static_cast<float>(table[i - 1].cct);
  const float r1 = 1e6f / static_cast<float>(table[i].cct);
  return static_cast<uint32_t>(awb::RoundToInt(1e6f / (r0 + (r1 - r0) * t)));
}

namespace {
// The reverse lookup, for a table of rising temperatures; `pick` selects the coordinate. A cct of
// 0 is caught by the first test, before the reciprocal is taken.
template <typename Pick>
float ColorRatioFromCCT(const sAWBX2CCTEntry* table, uint32_t count, uint32_t cct, Pick pick) {
  const uint32_t n = std::clamp<uint32_t>(count, 1, 8);
  if (cct <= table[0].cct) return pick(table[0]) / 256.0f;
  if (cct >= table[n - 1].cct) return pick(table[n - 1]) / 256.0f;
  uint32_t i = 1;
  while (i < n - 1 && table[i].cct < cct) ++i;
  const float r = 1e6f / static_cast<float>(cct);
  const float r0 = 1e6f / static_cast<float>(table[i - 1].cct);
  const float r1 = 1e6f / static_cast<float>(table[i].cct);
  const float t = awb::DivideOrZero(r - r0, r1 - r0);
  const float v0 = pick(table[i - 1]);
  const float v1 = pick(table[i]);
  return (v0 + (v1 - v0) * t) / 256.0f;
}
}  // namespace

// Reads the engine's own x2CCTLut, whereas GetCCTFromColorRatio takes its table from the caller.
float CAWBAFE::GetColorRatioXFromCCT(uint32_t cct) const {
  return ColorRatioFromCCT(x2CCTLut, x2CCTCount, cct,
                           [](const sAWBX2CCTEntry& e) { return static_cast<float>(e.x); });
}

float CAWBAFE::GetColorRatioYFromCCT(uint32_t cct) const {
  return ColorRatioFromCCT(x2CCTLut, x2CCTCount, cct,
                           [](const sAWBX2CCTEntry& e) { return static_cast<float>(e.y); });
}

// Evaluates nine quadratic polynomials in the white point, adds a lux-dependent term, and
// normalises the rows to 4096.
void CAWBAFE::InterpCCMfromBases(float x, float y, float lux, int32_t out[9],
                                 const sTuningCurvePoint& curve, const int16_t C[6][9],
                                 float factor) const {
  // At least two points, because curve.x[1] and curve.y[1] are read below.
  const uint32_t n = std::clamp<uint32_t>(curve.count, 2, sTuningCurvePoint::kMaxPoints);
  float s;
  // Before the curve's second point the strength follows lux with its fraction; from there on lux
  // is rounded to a whole number and held within the curve.
  if (lux < static_cast<float>(curve.x[1])) {
    const float x0 = static_cast<float>(curve.x[0]);
    const float t =
        std::clamp(awb::DivideOrZero(lux - x0, static_cast<float>(curve.x[1]) - x0), 0.0f, 1.0f);
    s = ((1 - t) * static_cast<float>(curve.y[0]) + t * static_cast<float>(curve.y[1])) / 256.0f;
  } else {
    // The limit comes before the conversion, since a larger float does not fit the 16-bit type.
    const auto rounded = static_cast<uint16_t>(std::min(65535.0f, std::round(lux)));
    const uint16_t held = std::max(static_cast<uint16_t>(curve.x[0]),
                                   std::min(rounded, static_cast<uint16_t>(curve.x[n - 1])));
    s = calculateWeightFromTuningTable(curve, held);
  }
  s *= factor;
  float c[9];
  for (int k = 0; k < 9; ++k) {
    // Dividing by 16 brings bin coordinates to about -1 to 1: x = 8 weighs the linear term by 0.5
    // and the square by 0.25.
    c[k] = C[0][k] + C[1][k] * x / 16.0f + C[2][k] * y / 16.0f + C[3][k] * x * x / 256.0f +
           C[4][k] * y * y / 256.0f + s * C[5][k];
  }
  for (int r = 0; r < 3; ++r) {
    // Equal row sums keep a balanced grey grey. A row 300, -40, -4 sums to 256 and becomes 4800,
    // -640, -64, which sums to 4096.
    const float sum = c[3 * r] + c[3 * r + 1] + c[3 * r + 2];
    for (int k = 0; k < 3; ++k) {
      // A row that sums to nothing becomes the identity row.
      out[3 * r + k] =
          sum == 0.0f ? (k == r ? 4096 : 0) : MatrixEntry(c[3 * r + k] * 4096.0f / sum);
    }
  }
}

// Changes `matrix` in place, with the transform on the left so that it acts after the colour
// matrix. Colour spaces other than the two tested leave it as it is.
void CAWBAFE::RGBColorSpaceConversion(eAWBColorspace colorspace, int32_t matrix[9]) {
  const float* T = nullptr;
  if (colorspace == kAWBColorspaceDisplayP3) T = _sRGB_to_P3D65_Transform;
  if (colorspace == kAWBColorspaceBT2020) T = _sRGB_to_Rec2020_Transform;
  if (T == nullptr) return;
  float m[9];
  for (int k = 0; k < 9; ++k) m[k] = static_cast<float>(matrix[k]);
  float product[9];
  Multiply3(T, m, product);
  for (int k = 0; k < 9; ++k) matrix[k] = MatrixEntry(product[k]);
}

// Gives the display colour of a temperature and, as a side effect, stores the blended temperature
// in reportedCCT.
void CAWBAFE::calculateRGBFromCCT(uint32_t cct, uint16_t out[3]) {
  static constexpr sTuningCurvePoint kDarkPull = {3, {0, 2, 5}, {256, 128, 0}};
  const float w = calculateWeightFromTuningTable(kDarkPull, sceneLux);
  // In the dark the temperature is drawn towards 4000 K: at lux 2 the weight is one half, so 6000
  // K becomes 5000 K; from lux 5 on it has no effect.
  const float t = w * 4000.0f + (1 - w) * static_cast<float>(cct);
  reportedCCT = base::SaturateCast<uint16_t>(std::trunc(t));
  // The limits correspond to 10000 K and 2000 K, and the floor of 1 avoids dividing by zero.
  const float mired = std::clamp(1e6f / std::max(t, 1.0f), 100.0f, 500.0f);
  float x;
  float y;
  Interpolate(_CCT2xyDaylightTable, mired, &x, &y);
  const float xyz[3] = {x / y, 1.0f, (1 - x - y) / y};
  float rgb[3];
  Apply3(_XYZ_to_sRGB_Transform, xyz, rgb);
  // Scaling by the largest channel keeps the hue at full brightness. Negative channels, outside
  // the sRGB gamut, are clamped to 0 before the power.
  const float largest = std::max({rgb[0], rgb[1], rgb[2]});
  for (int i = 0; i < 3; ++i) {
    const float v = std::pow(std::clamp(awb::DivideOrZero(rgb[i], largest), 0.0f, 1.0f), 0.4545f);
    // A full channel reaches 65536, one more than 16 bits hold, so the saturating cast is needed.
    out[i] = base::SaturateCast<uint16_t>(std::round(v * 65536.0f));
  }
}

void CAWBAFE::GetNewCSensorCalGains(uint16_t* a, uint16_t* b, uint32_t cct,
                                    const sCSensorCalGain& cal) {
  // Linear in temperature itself, not its reciprocal, and constant outside 2500 to 5000. At 3125
  // the result is three quarters of the first gain and one quarter of the second, with the
  // fraction cut off.
  const int32_t t = static_cast<int32_t>(std::clamp<uint32_t>(cct, 2500, 5000));
  *a = static_cast<uint16_t>(((5000 - t) * cal.r1 + (t - 2500) * cal.r2) / 2500);
  *b = static_cast<uint16_t>(((5000 - t) * cal.b1 + (t - 2500) * cal.b2) / 2500);
}

// Maps colours seen under `source` to their look under `target`: into cone space, scaling per
// cone, and back. The cap of 10 bounds the result when a source response is close to zero.
void CAWBAFE::GetAdaptationMatrix(const float source[3], const float target[3], float out[9]) {
  float coneS[3];
  float coneD[3];
  Apply3(_Bradford_Transform, source, coneS);
  Apply3(_Bradford_Transform, target, coneD);
  float scaled[9];
  for (int r = 0; r < 3; ++r) {
    const float ratio = std::clamp(awb::DivideOrZero(coneD[r], coneS[r]), 0.0f, 10.0f);
    for (int c = 0; c < 3; ++c) scaled[3 * r + c] = ratio * _Bradford_Transform[3 * r + c];
  }
  Multiply3(_Bradford_Inverse_Transform, scaled, out);
}

// Builds one matrix from unbalanced sensor RGB to XYZ for a temperature: balance, colour matrix,
// sRGB to XYZ, then adaptation from D65 to the light's own white.
void CAWBAFE::GetRawRGBtoXYZCCM(uint32_t cct, int32_t out[9]) const {
  const uint32_t t = std::clamp<uint32_t>(cct, 2500, 6500);
  const float x = GetColorRatioXFromCCT(t);
  const float y = GetColorRatioYFromCCT(t);
  float gR;
  float gB;
  ComputeChannelGainsfromHistWP(x, y, &gR, &gB);
  float xc;
  float yc;
  Interpolate(_CCT2xyTable, 1e6f / static_cast<float>(t), &xc, &yc);
  const float white[3] = {xc / yc, 1.0f, (1 - xc - yc) / yc};
  int32_t base[9];
  // Uses ccmLuxClip in place of the scene's lux, so the result does not vary with the current
  // brightness.
  InterpCCMfromBases(x, y, ccmLuxClip, base, _defaultCCMStrengthTuningTable, ccm2DCoefficient,
                     1.0f);
  float adaptation[9];
  GetAdaptationMatrix(_D65_White, white, adaptation);
  float toXYZ[9];
  Multiply3(adaptation, _sRGB_to_XYZ_Transform, toXYZ);
  float c[9];
  for (int k = 0; k < 9; ++k) c[k] = static_cast<float>(base[k]);
  float product[9];
  Multiply3(toXYZ, c, product);
  // Scaling the red and blue columns builds the white balance gains into the matrix; green's gain
  // is 1.
  for (int r = 0; r < 3; ++r) {
    out[3 * r] = awb::RoundToInt(product[3 * r] * gR);
    out[3 * r + 1] = awb::RoundToInt(product[3 * r + 1]);
    out[3 * r + 2] = awb::RoundToInt(product[3 * r + 2] * gB);
  }
}

void CAWBAFE::GetCalibrationMatrix(uint32_t* cct1, uint32_t* cct2, int32_t matrix1[9],
                                   int32_t matrix2[9]) const {
  *cct1 = 2800;
  *cct2 = 6500;
  // Both temperatures lie inside the range GetRawRGBtoXYZCCM clamps to, so the reported values
  // match the matrices.
  GetRawRGBtoXYZCCM(2800, matrix1);
  GetRawRGBtoXYZCCM(6500, matrix2);
}

}  // namespace q6isp
