// The stabiliser calibration of the fourth to seventh whole layouts: projects 35 and 36 besides
// 23 to 25, the plant parameters, the extended calibration of TilvarCal revision 4 and, for
// projects 24 and 36, end-stop limits corrected twice with the stroke model.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/ois_terms.h"

namespace {

using q6isp::sOisCalData;
using q6isp::whole_layout::Block;
using q6isp::whole_layout::Radians;
using q6isp::whole_layout::Trunc;
using namespace q6isp::whole_layout::ois;

/// Path C, project 25: un-negated codes.
constexpr LimitRow kPathC[] = {{0, false, {0, false, +1}, {1, false, +1}},
                               {2, true, {4, false, -1}, {5, false, +1}},
                               {1, false, {2, false, -1}, {3, false, -1}},
                               {3, true, {6, false, +1}, {7, false, -1}}};

/// One row of path B: the plain axis term, the corrected axis's stop codes and cross sign, the
/// stroke coefficient and its clamp.
struct StrokeRow {
  // Index into `endStopLimit` and into `kPositive`, which gives the sign of the band the result is
  // bounded to.
  int limit;
  bool sine;
  bool plainIsX;  ///< [0] and [1] project X plainly and correct Y.
  int plainCode;
  int correctedCode;
  int crossSign;
  // Largest share of the projection factor that the correction may add or take away: 0.1 lets it
  // move by 10 percent either way.
  float clamp;
};
// The rows cover limits 0 to 3 once each and stop codes 0 to 7 once each. A row writes its own
// limit and reads no other, so their order is free.
constexpr StrokeRow kPathB[] = {
    {0, false, true, 0, 1, -1, 0.1f},
    {2, true, false, 5, 4, +1, 0.02f},
    {1, false, true, 2, 3, +1, 0.1f},
    {3, true, false, 7, 6, -1, 0.02f},
};

// With these coefficients at 0 the correction in `CorrectedLimit` comes out as 0, so both passes
// give the plain projection, bounded.
void ZeroStroke(sOisCalData& data) {
  for (int i = 0; i < 2; ++i) {
    data.strokeLinX[i] = 0;
    data.strokeLinY[i] = 0;
    data.strokeQuadX[i] = 0;
    data.strokeQuadY[i] = 0;
  }
}

// Reads sixteen adjacent 24-bit values, 0x56 to 0x85. The biases go back through `bA` and `bB`
// still as floats, because `PathB` needs them for the cross terms before it converts them. `s`,
// `k0` and `k3` are divisors here.
void ExtendedCalibration(const Block& b, float s, float k0, float k3, float& bA, float& bB,
                         sOisCalData& data) {
  bA = b.F24(0x59) / s;
  bB = b.F24(0x5F) / s;
  data.strokeLinX[0] = b.F24(0x68) * s * 256;
  data.strokeLinX[1] = b.F24(0x6B) * s * 256;
  data.strokeLinY[0] = b.F24(0x62) * s * 256;
  data.strokeLinY[1] = b.F24(0x65) * s * 256;
  data.tiltAngleX = Radians(b.F24(0x56));
  data.tiltAngleY = Radians(b.F24(0x5C));
  const float gA = b.F24(0x71) / s, gB = b.F24(0x77) / s;
  // The gain is the reciprocal of the product with 16 fraction bits: `k0` 0.5 and `gA` 2 give
  // 65536, which is 1.0.
  data.gainX = Trunc(65536.0f / (k0 * gA));
  data.gainY = Trunc(65536.0f / (k3 * gB));
  // The factor `s * 256` is undone in `CorrectedLimit`, which divides the limit by 256 and by the
  // Hall scale before it multiplies by this coefficient.
  data.strokeQuadX[0] = b.F24(0x80) * s * -256 / k0;
  data.strokeQuadX[1] = b.F24(0x83) * s * -256 / k0;
  data.strokeQuadY[0] = b.F24(0x7A) * s * 256 / k3;
  data.strokeQuadY[1] = b.F24(0x7D) * s * 256 / k3;
  data.axisAngleX = RadiansLessPi(b.F24(0x6E));
  data.axisAngleY = Radians(b.F24(0x74));
}

/// Two passes of the stroke correction over the plain projection of one limit.
int32_t CorrectedLimit(const StrokeRow& row, double h, double g, int32_t w, float coefficient,
                       float partner, const sOisCalData& data) {
  const bool positive = kPositive[row.limit];
  // `h` is the share of the uncorrected axis and stays fixed; only the factor `g` on the whole
  // number `w` is corrected below.
  int32_t v = Trunc(h + g * w);
  // The second pass evaluates the correction at the limit the first one found. Each pass starts
  // again from the unchanged `h` and `g`, so corrections do not add up.
  for (int pass = 0; pass < 2; ++pass) {
    const double p = (v / 256.0) / data.hallScale.get();
    const double q = coefficient * p + p * p * (partner * 0.0);
    // Comparing the ratio keeps the clamp independent of the sign of `g`. With `g` 200, `q` 30 and
    // a clamp of 0.1 the ratio is 0.15, so the correction becomes 20 and the factor 220. When `g`
    // is 0, the correction ends as 0 whether `q` is 0 or not.
    const double r = q / g;
    const double clamp = row.clamp;
    double corr = q;
    if (r > clamp) {
      corr = clamp * g;
    } else if (r < -clamp) {
      corr = -clamp * g;
    }
    // Single precision for each operand, unlike the double start value above; widening it can
    // change the last units of a limit.
    const float value = static_cast<float>(h) +
                        (static_cast<float>(g) + static_cast<float>(corr)) * static_cast<float>(w);
    // Truncated first: an overflow saturates and a NaN becomes 0, which the bound then raises to
    // the edge of the band.
    v = Bounded(value, positive);
  }
  return v;
}

// Fills slopes, gains, angles, biases and crosses first, because the limit loop at the end reads
// gains, angles and crosses back from the record. The Hall scale must be final before the call.
void PathB(const Block& b, bool extendedAllowed, sOisCalData& data, uint32_t build) {
  const float s = data.hallScale;
  data.hallSlopeY = -b.F16(tilvar::kSlope0);
  data.hallSlopeYNeg = b.F16(tilvar::kSlope2);
  data.hallSlopeX = -b.F16(tilvar::kSlope1);
  data.hallSlopeXNeg = b.F16(tilvar::kSlope3);
  if (build == 0x31 || build == 0x20) {
    data.hallSlopeY = 0;
    data.hallSlopeYNeg = 0;
    data.hallSlopeXNeg = 0;
  }
  float gA = b.F16(tilvar::kGainA) / s, gB = b.F16(tilvar::kGainB) / s;
  const float k0 = b.F16(tilvar::kK0), k3 = b.F16(tilvar::kK3);
  float bA = 0, bB = 0;
  // The seventh format passes false here, so it takes the other branch whatever this bit says: its
  // bytes from 0x56 on are read as the table of `AlternateLimits` instead.
  if (extendedAllowed && (b.U8(0) & tilvar::kExtended) != 0) {
    ExtendedCalibration(b, s, k0, k3, bA, bB, data);
    // The same places that `ExtendedCalibration` used, so that the cross terms below match the
    // gains it stored.
    gA = b.F24(0x71) / s;
    gB = b.F24(0x77) / s;
  } else {
    bA = b.F16(tilvar::kBiasX) / s;
    bB = b.F16(tilvar::kBiasY) / s;
    // Clears what an earlier fill of the same record may have left.
    ZeroStroke(data);
    data.tiltAngleX = Radians(b.F32(tilvar::kTilt1));
    data.tiltAngleY = Radians(b.F32(tilvar::kTilt2));
    data.gainX = Trunc(65536.0 / static_cast<double>(gA * k0));
    data.gainY = Trunc(65536.0 / static_cast<double>(gB * k3));
    data.axisAngleX = RadiansLessPi(b.F32(tilvar::kAxisA));
    data.axisAngleY = Radians(b.F32(tilvar::kAxisB));
  }
  data.hallBiasX = Bias(bA);
  data.hallBiasY = Bias(bB);
  // The Hall scale cancels, since gain and bias were both divided by it. A ratio of 0.5 and `k0`
  // 0.75 give 0.5 * 0.25 * 65536 = 8192, a cross of 0.125.
  data.crossX = Trunc((gA / bA) * (1 - k0) * 65536);
  data.crossY = Trunc((gB / bB) * (1 - k3) * 65536);

  // `oA` is already negated, so the loop adds it: an offset of 100 gives -100, and code 1100
  // becomes -(1100 - 100) = -1000. These are the module's own offsets even when the record's Hall
  // offsets come from the recalibration.
  const int32_t oA = Trunc(-b.F16(tilvar::kOffsetA));
  const int32_t oB = Trunc(b.F16(tilvar::kOffsetB));
  // Dividing the 16-fraction-bit gains by 256 leaves 8 fraction bits, the unit of the limits: gain
  // 65536 turns 1000 codes into 256000.
  const double gx = data.gainX.get() / 256.0, gy = data.gainY.get() / 256.0;
  const double cosA = std::cos(static_cast<double>(data.axisAngleX.get()));
  const double sinA = std::sin(static_cast<double>(data.axisAngleX.get()));
  const double cosB = std::cos(static_cast<double>(data.axisAngleY.get()));
  const double sinB = std::sin(static_cast<double>(data.axisAngleY.get()));
  for (int i = 0; i < 4; ++i) data.endStopLimit[i] = kPositive[i] ? kStroke : -kStroke;
  for (const StrokeRow& row : kPathB) {
    double h = 0, g = 0;
    int32_t w = 0;
    const int32_t plain = StopCode(b, row.plainCode);
    const int32_t corrected = StopCode(b, row.correctedCode);
    if (row.plainIsX) {
      h = gx * cosA * -(plain + oA);
      w = Trunc((corrected - oB) + row.crossSign * CrossShare(data.crossY));
      g = gy * cosB;
    } else {
      h = gy * sinB * (plain - oB);
      w = Trunc(-(corrected + oA) + row.crossSign * CrossShare(data.crossX));
      g = gx * sinA;
    }
    // The coefficients belong to the corrected axis, the opposite of the one projected plainly.
    const auto& quad = row.plainIsX ? data.strokeQuadY : data.strokeQuadX;
    data.endStopLimit[row.limit] = CorrectedLimit(row, h, g, w, quad[0].get(), quad[1].get(), data);
  }
}

/// The seventh format's second limit set of project 25, from its own table of codes and crosses.
void AlternateLimits(const Block& b, int32_t oX, int32_t oY, sOisCalData& data) {
  // Each row is four bytes, an X and a Y word: crosses from 0x56, codes from 0x66. Row 1 thus
  // reads its codes at 0x6A and 0x6C.
  for (int j = 0; j < 4; ++j) {
    const size_t at = 4 * static_cast<size_t>(j);
    // The cross has 16 fraction bits. Code 1500, offset 200, cross code 2048 and `crossX` 8192
    // give 1300 - 256 = 1044.
    const double dXv = (b.I16(0x66 + at) - oX) -
                       b.I16(0x56 + at) * static_cast<double>(data.crossX.get()) * 0x1p-16;
    const double dYv = (b.I16(0x68 + at) - oY) -
                       b.I16(0x58 + at) * static_cast<double>(data.crossY.get()) * 0x1p-16;
    const bool sine = j >= 2;
    const bool positive = j == 0 || j == 2;
    data.endStopLimitAlt[j] = Bounded(Projection(data, sine, Trunc(dXv), Trunc(dYv)), positive);
  }
}

}  // namespace

// `at` must not be null; `colorAF` and the recalibration block may be. A project without a branch
// below still returns 0, with the common fields filled and `kFlagLimits` clear.
uint32_t CNVMParserV4::ExtractOis(const uint8_t* at, const uint8_t* colorAF, bool seventh,
                                  sOisCalData* out) {
  sOisCalData& data = *out;
  const Block b(at), r(pTilvarReCalV4), k(colorAF);
  const uint32_t project = GetBuildInfoCameraProject();
  const uint32_t build = GetBuildInfoCameraBuild();
  const uint32_t plant = GetBuildInfoIntegratorPlantCode();
  data.flags = data.flags | kFlagPresent;
  data.hallScale = b.F16(tilvar::kHallScale);
  data.calRevision = b.U8(tilvar::kCalRevision);
  data.calSubRevision = b.U8(tilvar::kCalSubRevision);
  // The recalibrated scale wins over the module's whether or not `kReCalOffsets` is set, and the
  // fixed 1.0 of the next line wins over both. `s` is copied only after these steps.
  if (r.present()) data.hallScale = r.F16(2);
  if (project == 35 && build == 0x50) data.hallScale = 1.0f;
  const uint32_t actuator = GetBuildInfoActuator();
  data.actuatorType = static_cast<uint8_t>(actuator);
  data.flags = data.flags & ~kFlagLimits;
  data.plantParam[0] = b.F16(tilvar::kPlant0);
  data.plantParam[1] = b.F16(tilvar::kPlant1);
  data.plantParam[2] = b.F16(tilvar::kPlant2);
  data.plantParam[3] = b.F16(tilvar::kPlant3);
  // Without this block, entries 4 to 7 keep what the caller's record held.
  if (k.present()) {
    data.plantParam[4] = k.F16(0x34);
    data.plantParam[5] = k.F16(0x38);
    data.plantParam[6] = k.F16(0x36);
    data.plantParam[7] = k.F16(0x3A);
  }
  // The flag alone decides for project 25. Projects 23 and 24 also keep the module's own offsets
  // when the plant is 2 and the build 0x50.
  const bool reCalFlag = r.present() && (r.U8(0) & kReCalOffsets) != 0;
  const bool reCal =
      reCalFlag && (project == 35 || project == 36 || !(plant == 2 && build == 0x50));
  const float s = data.hallScale;

  if (project == 23 || project == 35) {
    // In this branch X takes offset B and Y the negated offset A. In the recalibration block, byte
    // 6 stands in for B and byte 4 for A, as in the other branches.
    data.hallOffsetX = reCal ? ScaledWhole(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
    data.hallOffsetY = reCal ? -ScaledWhole(r.F16(4), 256) : Scaled(b.F16(tilvar::kOffsetA), -256);
    data.hallSlopeY = b.F16(tilvar::kSlope2);
    data.hallSlopeYNeg = -b.F16(tilvar::kSlope0);
    data.hallSlopeX = b.F16(tilvar::kSlope3);
    data.hallSlopeXNeg = -b.F16(tilvar::kSlope1);
    const float gX = b.F16(tilvar::kGainB), kX = b.F16(tilvar::kK2);
    const float gY = b.F16(tilvar::kGainA), kY = b.F16(tilvar::kK1);
    data.gainX = GainWith122(gX, s, kX);
    data.gainY = GainWith122(gY, s, kY);
    data.hallBiasX = Bias((b.F16(tilvar::kBiasX) / s) / 1.22f);
    data.hallBiasY = Bias((b.F16(tilvar::kBiasY) / s) / 1.22f);
    data.crossX = Cross(1, gX, b.F16(tilvar::kBiasX), s, kX);
    data.crossY = Cross(1, gY, b.F16(tilvar::kBiasY), s, kY);
    data.axisAngleX = Radians(b.F32(tilvar::kAxisB));
    data.axisAngleY = RadiansLessPi(b.F32(tilvar::kAxisA));
    data.tiltAngleX = Radians(b.F32(tilvar::kTilt1));
    data.tiltAngleY = Radians(b.F32(tilvar::kTilt2));
    // The stop codes are taken against the module's own offsets, in code units.
    EndStopLimits(b, kLaterProject23, Trunc(b.F16(tilvar::kOffsetB)),
                  Trunc(-b.F16(tilvar::kOffsetA)), data);
    data.controller = actuator == 1 ? 15 : 13;
    data.flags = data.flags | kFlagLimits;
  } else if (project == 24 || project == 36) {
    data.hallOffsetX = reCal ? -ScaledWhole(r.F16(4), 256) : Scaled(b.F16(tilvar::kOffsetA), -256);
    data.hallOffsetY = reCal ? ScaledWhole(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
    PathB(b, !seventh, data, build);
    data.controller = actuator == 1 ? 19 : 17;
    data.flags = data.flags | kFlagLimits;
  } else if (project == 25) {
    data.hallOffsetX =
        reCalFlag ? ScaledWhole(r.F16(4), 256) : Scaled(b.F16(tilvar::kOffsetA), 256);
    data.hallOffsetY =
        reCalFlag ? ScaledWhole(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
    data.hallSlopeY = b.F16(tilvar::kSlope0);
    data.hallSlopeYNeg = b.F16(tilvar::kSlope2);
    data.hallSlopeX = b.F16(tilvar::kSlope1);
    data.hallSlopeXNeg = b.F16(tilvar::kSlope3);
    const float gX = b.F16(tilvar::kGainA), kX = b.F16(tilvar::kK0);
    const float gY = b.F16(tilvar::kGainB), kY = b.F16(tilvar::kK3);
    data.gainX = GainWith122(gX, s, kX);
    data.gainY = GainWith122(gY, s, kY);
    data.hallBiasX = Bias((b.F16(tilvar::kBiasX) / s) / 1.22f);
    data.hallBiasY = Bias((b.F16(tilvar::kBiasY) / s) / 1.22f);
    data.crossX = Cross(-1, gX, b.F16(tilvar::kBiasX), s, kX);
    data.crossY = Cross(1, gY, b.F16(tilvar::kBiasY), s, kY);
    data.axisAngleX = Radians(b.F32(tilvar::kAxisA));
    data.axisAngleY = Radians(b.F32(tilvar::kAxisB));
    data.tiltAngleX = Radians(b.F32(tilvar::kTilt1));
    data.tiltAngleY = Radians(b.F32(tilvar::kTilt2));
    const int32_t oC = Trunc(b.F16(tilvar::kOffsetA)), oD = Trunc(b.F16(tilvar::kOffsetB));
    // Needs the gains, angles and crosses set above, as does `AlternateLimits`.
    EndStopLimits(b, kPathC, oC, oD, data);
    data.controller = actuator == 1 ? 10 : 9;
    if (seventh) {
      // Cleared first, so that a reused record does not keep the flag on a version other than 17.
      data.flags = data.flags & ~kFlagAltLimits;
      if (GetBuildInfoProjectVersion() == 17) {
        data.flags = data.flags | kFlagAltLimits;
        data.modelRevision = 35;
        AlternateLimits(b, oC, oD, data);
      }
    }
  }
  return 0;
}

// A missing block hands the request to the next older format, so an image is read in the newest
// layout it has.
uint32_t CNVMParserV4::GetOISCalData(sOisCalData* data) {
  if (pTilvarCalV4 == nullptr) return CNVMParserV3::GetOISCalData(data);
  return ExtractOis(pTilvarCalV4, pColorAFCalV4, false, data);
}

uint32_t CNVMParserV7::GetOISCalData(sOisCalData* data) {
  if (pTilvarCalV7 == nullptr) return CNVMParserV4::GetOISCalData(data);
  return ExtractOis(pTilvarCalV7, pColorAFCalV7, true, data);
}
