// The stabiliser calibration of the first three whole layouts. Projects 23 and 24 (and 25 from the
// second format) are calibrated: Hall offsets, gains, biases and cross terms from TilvarCal or its
// re-calibration, drive and tilt angles, and end-stop limits projected from the stop codes.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV3.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/ois_terms.h"

namespace {

using q6isp::sOisCalData;
using q6isp::whole_layout::Block;
using q6isp::whole_layout::Radians;
using q6isp::whole_layout::Trunc;
using namespace q6isp::whole_layout::ois;

/// What the extraction asks of the module's build information.
struct Module {
  // `actuator` matters only to the third format's controller choice; the first two formats pass 0
  // for it.
  uint32_t project, plant, build, actuator;
};

/// Which of the first three layouts reads the block.
enum class Format { k1, k2, k3 };

// End-stop rows, in the order the limits are computed: [0], [2], [1], [3].
constexpr LimitRow kFirstProject23[] = {{0, false, {1, false, +1}, {0, true, +1}},
                                        {2, true, {5, false, -1}, {4, true, +1}},
                                        {1, false, {3, false, -1}, {2, true, -1}},
                                        {3, true, {7, false, +1}, {6, true, -1}}};
// In each of these tables the row for limit n uses entries 2n and 2n + 1, so limit 2 pairs 4 and
// 5. Which of the two belongs to x and which to y depends on the project.
constexpr LimitRow kFirstProject24[] = {{0, false, {0, true, +1}, {1, false, +1}},
                                        {2, true, {5, true, -1}, {4, false, -1}},
                                        {1, false, {2, true, -1}, {3, false, -1}},
                                        {3, true, {6, true, +1}, {7, false, +1}}};
// Two paths share this table: EndStopLimits for the second format and StrokeCorrectedLimits for
// the third. A change to a row affects both.
constexpr LimitRow kLaterProject24[] = {{0, false, {0, true, 0}, {1, false, -1}},
                                        {2, true, {4, true, +1}, {5, false, 0}},
                                        {1, false, {2, true, 0}, {3, false, +1}},
                                        {3, true, {6, true, -1}, {7, false, 0}}};
constexpr LimitRow kLaterProject25[] = {{0, false, {0, false, +1}, {1, false, +1}},
                                        {2, true, {4, false, -1}, {5, false, +1}},
                                        {1, false, {2, false, -1}, {3, false, -1}},
                                        {3, true, {6, false, +1}, {7, false, -1}}};

// Projects 23 and 24 negate stored slopes 0 and 1 and keep 2 and 3, but assign them to opposite
// directions; the remaining case takes all four unchanged. A slope 0 of 0.5 becomes hallSlopeYNeg
// = -0.5 on 23, hallSlopeY = -0.5 on 24 and hallSlopeY = 0.5 otherwise.
void SetSlopes(const Block& b, uint32_t project, sOisCalData& data) {
  if (project == 23) {
    data.hallSlopeY = b.F16(tilvar::kSlope2);
    data.hallSlopeYNeg = -b.F16(tilvar::kSlope0);
    data.hallSlopeX = b.F16(tilvar::kSlope3);
    data.hallSlopeXNeg = -b.F16(tilvar::kSlope1);
  } else if (project == 24) {
    data.hallSlopeY = -b.F16(tilvar::kSlope0);
    data.hallSlopeYNeg = b.F16(tilvar::kSlope2);
    data.hallSlopeX = -b.F16(tilvar::kSlope1);
    data.hallSlopeXNeg = b.F16(tilvar::kSlope3);
  } else {
    data.hallSlopeY = b.F16(tilvar::kSlope0);
    data.hallSlopeYNeg = b.F16(tilvar::kSlope2);
    data.hallSlopeX = b.F16(tilvar::kSlope1);
    data.hallSlopeXNeg = b.F16(tilvar::kSlope3);
  }
}

void SetOffsets(const Block& b, const Block& r, uint32_t project, bool reCal, Format format,
                sOisCalData& data) {
  // Re-calibrated offsets lose their fraction from the second format on.
  const auto re = [format](float value, int scale) {
    return format == Format::k1 ? Scaled(value, scale) : ScaledWhole(value, scale);
  };
  // Re-calibrated entry 4 replaces kOffsetA and entry 6 replaces kOffsetB. Project 23 feeds A to Y
  // and B to X, the others the reverse, and on 23 and 24 it is the A value that is negated.
  if (project == 23) {
    data.hallOffsetX = reCal ? re(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
    data.hallOffsetY =
        reCal ? (format == Format::k1 ? Scaled(r.F16(4), -256) : -ScaledWhole(r.F16(4), 256))
              : Scaled(b.F16(tilvar::kOffsetA), -256);
  } else if (project == 24) {
    data.hallOffsetX =
        reCal ? (format == Format::k1 ? Scaled(r.F16(4), -256) : -ScaledWhole(r.F16(4), 256))
              : Scaled(b.F16(tilvar::kOffsetA), -256);
    data.hallOffsetY = reCal ? re(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
  } else {
    // This branch needs no format test: Extract lets project 25 through only from the second
    // format on.
    data.hallOffsetX = reCal ? ScaledWhole(r.F16(4), 256) : Scaled(b.F16(tilvar::kOffsetA), 256);
    data.hallOffsetY = reCal ? ScaledWhole(r.F16(6), 256) : Scaled(b.F16(tilvar::kOffsetB), 256);
  }
}

/// Gains, biases and cross terms. `laterProject23` stores crossY with +65536; `plain24` drops 1.22.
void SetGains(const Block& b, uint32_t project, Format format, sOisCalData& data) {
  // The scale divides the biases and enters each gain and cross term, so Extract must have settled
  // hallScale before this call.
  const float s = data.hallScale;
  // Project 23 has its axes crossed relative to 24 and 25: its X takes gain B with K2, and its Y
  // takes gain A with K1.
  const bool like24 = project == 24 || project == 25;
  const float gX = b.F16(like24 ? tilvar::kGainA : tilvar::kGainB);
  const float kX = b.F16(like24 ? tilvar::kK0 : tilvar::kK2);
  const float gY = b.F16(like24 ? tilvar::kGainB : tilvar::kGainA);
  const float kY = b.F16(like24 ? tilvar::kK3 : tilvar::kK1);
  const float bX = b.F16(tilvar::kBiasX), bY = b.F16(tilvar::kBiasY);
  const bool without122 = format != Format::k1 && project == 24;
  float signX = like24 ? -1.0f : 1.0f;
  float signY = like24 ? 1.0f : -1.0f;
  // In the first format the cross signs are +1, -1 for project 23 and -1, +1 for 24. Later formats
  // use +1 for both axes on these two projects, while 25 keeps the -1, +1 it got from `like24`.
  if (format != Format::k1 && project != 25) signX = signY = 1.0f;
  if (without122) {
    data.gainX = Gain(gX, s, kX);
    data.gainY = Gain(gY, s, kY);
    data.hallBiasX = Bias(bX / s);
    data.hallBiasY = Bias(bY / s);
  } else {
    data.gainX = GainWith122(gX, s, kX);
    data.gainY = GainWith122(gY, s, kY);
    data.hallBiasX = Bias((bX / s) / 1.22f);
    data.hallBiasY = Bias((bY / s) / 1.22f);
  }
  data.crossX = Cross(signX, gX, bX, s, kX);
  data.crossY = Cross(signY, gY, bY, s, kY);
}

void SetAngles(const Block& b, uint32_t project, sOisCalData& data) {
  const double a = b.F32(tilvar::kAxisA), bAngle = b.F32(tilvar::kAxisB);
  // As with the offsets, project 23 gives entry A to Y and entry B to X. The tilt entries below
  // are assigned alike for every project.
  if (project == 23) {
    data.axisAngleX = Radians(bAngle);
    data.axisAngleY = RadiansLessPi(a);
  } else if (project == 24) {
    data.axisAngleX = RadiansLessPi(a);
    data.axisAngleY = Radians(bAngle);
  } else {
    data.axisAngleX = Radians(a);
    data.axisAngleY = Radians(bAngle);
  }
  data.tiltAngleX = Radians(b.F32(tilvar::kTilt1));
  data.tiltAngleY = Radians(b.F32(tilvar::kTilt2));
}

/// The third format's re-calibrated model of project 24 (build 'B').
void ReCalibratedModel(const Block& b, const Block& r, sOisCalData& data) {
  // Runs after SetGains and SetAngles and replaces their gains, biases, cross terms and angles.
  // Only the K factors and the two gains still come from TilvarCal; the Hall offsets and slopes
  // set earlier stay.
  const float s = data.hallScale;
  const float k0 = b.F16(tilvar::kK0), k3 = b.F16(tilvar::kK3);
  const float bA = r.F24(0x0F) / s, bB = r.F24(0x15) / s;
  data.hallBiasX = Bias(bA);
  data.hallBiasY = Bias(bB);
  data.strokeLinX[0] = r.F24(0x1E) * s * 256;
  data.strokeLinX[1] = r.F24(0x21) * s * 256;
  data.strokeLinY[0] = r.F24(0x18) * s * 256;
  data.strokeLinY[1] = r.F24(0x1B) * s * 256;
  data.tiltAngleX = Radians(r.F24(0x0C));
  data.tiltAngleY = Radians(r.F24(0x12));
  // With a scale of 1, k0 = 0.5 and a stored value of 4, the gain is 65536 / (0.5 * 4) = 32768.
  data.gainX = Trunc(65536.0f / (k0 * (r.F24(0x27) / s)));
  data.gainY = Trunc(65536.0f / (k3 * (r.F24(0x2D) / s)));
  // The X terms are negated and the Y terms are not. With a scale of 1, a factor k of 0.5 and a
  // stored 0.25, X gets -128 and Y gets 128.
  data.strokeQuadX[0] = r.F24(0x36) * s * -256 / k0;
  data.strokeQuadX[1] = r.F24(0x39) * s * -256 / k0;
  data.strokeQuadY[0] = r.F24(0x30) * s * 256 / k3;
  data.strokeQuadY[1] = r.F24(0x33) * s * 256 / k3;
  data.axisAngleX = RadiansLessPi(r.F24(0x24));
  data.axisAngleY = Radians(r.F24(0x2A));
  // bA is already divided by the scale, so the scale cancels out of the quotient. The term
  // vanishes when k0 is 1.
  data.crossX = Trunc(65536.0f * ((b.F16(tilvar::kGainA) / s) / bA) * (1 - k0));
  data.crossY = Trunc(65536.0f * ((b.F16(tilvar::kGainB) / s) / bB) * (1 - k3));
}

// Clears what the caller's structure may still hold. StrokeCorrectedLimits reads the quadratic
// terms in any case, and with zeros its correction is zero, which leaves the plain projection.
void ZeroStroke(sOisCalData& data) {
  for (int i = 0; i < 2; ++i) {
    data.strokeLinX[i] = 0;
    data.strokeLinY[i] = 0;
    data.strokeQuadX[i] = 0;
    data.strokeQuadY[i] = 0;
  }
}

/// The third format's project-24 limits: the plain projection with the stroke correction of the
/// partner axis.
void StrokeCorrectedLimits(const Block& b, int32_t oX, int32_t oY, sOisCalData& data) {
  for (int i = 0; i < 4; ++i) data.endStopLimit[i] = kPositive[i] ? kStroke : -kStroke;
  for (const LimitRow& row : kLaterProject24) {
    const int32_t dX = AxisCode(b, row.x, oX, data.crossX);
    const int32_t dY = AxisCode(b, row.y, oY, data.crossY);
    const auto f = [&row](float angle) {
      return row.sine ? std::sin(static_cast<double>(angle)) : std::cos(static_cast<double>(angle));
    };
    // The gains carry a factor of 256, so a gain of 65536 counts as 256 before the sine or cosine
    // is applied.
    const double gx = data.gainX.get() / 256.0 * f(data.axisAngleX.get());
    const double gy = data.gainY.get() / 256.0 * f(data.axisAngleY.get());
    // The projection without correction, which serves as the argument of the quadratic below. It
    // has to be computed first because the correction depends on it.
    const double p = Trunc(gx * dX + gy * dY) / 256.0;
    // Limits 0 and 1, the cosine rows, correct the Y gain; limits 2 and 3, the sine rows, correct
    // the X gain.
    const bool correctsY = row.limit == 0 || row.limit == 1;
    const auto& quad = correctsY ? data.strokeQuadY : data.strokeQuadX;
    // With terms 2 and 0.5 and p = 4, the correction is 2 * 4 + 0.5 * 16 = 16, which is added to
    // the gain and not to the limit. The cast rounds it to single precision first.
    const double corr = static_cast<float>(quad[0].get() * p + quad[1].get() * p * p);
    const double v = correctsY ? gx * dX + (gy + corr) * dY : (gx + corr) * dX + gy * dY;
    data.endStopLimit[row.limit] = Bounded(v, kPositive[row.limit]);
  }
}

// The same number does not mean the same project across formats: 7 stands for project 23 in the
// first and 24 in the second. The third also separates actuators 1 and 2, though for project 25
// only actuator 1 differs.
uint32_t Controller(Format format, uint32_t project, uint32_t actuator) {
  if (format == Format::k1) return project == 23 ? 7 : 8;
  if (format == Format::k2) return project == 24 ? 7 : 8;
  if (project == 23) return actuator == 2 ? 12 : actuator == 1 ? 15 : 11;
  if (project == 24) return actuator == 2 ? 17 : actuator == 1 ? 19 : 16;
  return actuator == 1 ? 10 : 9;
}

/// The extraction of the first three formats from TilvarCal `at` and TilvarReCal `reCalAt`.
void Extract(const uint8_t* at, const uint8_t* reCalAt, Format format, const Module& module,
             sOisCalData& data) {
  const Block b(at), r(reCalAt);
  const uint8_t reCalFlags = r.U8(0);  // An absent block is no re-calibration.
  data.flags = data.flags | kFlagPresent;
  data.hallScale = b.F16(tilvar::kHallScale);
  data.calRevision = b.U8(tilvar::kCalRevision);
  data.calSubRevision = b.U8(tilvar::kCalSubRevision);
  if ((reCalFlags & kReCalScale) != 0) data.hallScale = r.F16(2);
  // Cleared up front so that an early return never leaves an old limits flag standing.
  data.flags = data.flags & ~kFlagLimits;

  const uint32_t p = module.project;
  const bool calibrated = p == 23 || p == 24 || (format != Format::k1 && p == 25);
  // Other projects leave with just the flags, scale and revisions written; offsets, gains, angles,
  // limits and controller keep the caller's values.
  if (!calibrated) return;
  // This value overrides both the TilvarCal scale and a re-calibrated one.
  if (format == Format::k3 && p == 24 && module.plant == 2) data.hallScale = 0.87f;
  const bool ownOffsets = (reCalFlags & kReCalOffsets) == 0;
  // For projects 23 and 24, plant 2 with build 0x50 ignores re-calibrated offsets even when they
  // are flagged; for 25 the flag alone decides.
  const bool reCal =
      p == 25 ? !ownOffsets : !ownOffsets && !(module.plant == 2 && module.build == 0x50);
  SetOffsets(b, r, p, reCal, format, data);
  if (format == Format::k1 && !reCal) data.hallScale = 1.0f;
  if (format == Format::k2) {
    // Whatever scale was read above is replaced in the second format: project 24 always gets 1,
    // and 23 and 25 get their own constant only with re-calibrated offsets. This must precede
    // SetGains, which divides by the scale.
    data.hallScale = p == 23 && reCal ? 0.9637f : p == 25 && reCal ? 0.9794f : 1.0f;
  }
  if (format != Format::k1) SetSlopes(b, p, data);
  SetGains(b, p, format, data);
  SetAngles(b, p, data);
  const bool model24 = format == Format::k3 && p == 24;
  if (model24) {
    // The raw flag is enough here, since a build of 'B' can never be the 0x50 that rules out
    // re-calibration.
    if ((reCalFlags & kReCalOffsets) != 0 && module.build == 'B') {
      ReCalibratedModel(b, r, data);
    } else {
      ZeroStroke(data);
    }
  }

  // Takes the factor of 256 back out of the offsets. The fraction is cut toward zero, so -300
  // becomes -1.
  const int32_t oX = data.hallOffsetX / 256;
  const int32_t oY = data.hallOffsetY / 256;
  if (format == Format::k1) {
    EndStopLimits(b, p == 23 ? kFirstProject23 : kFirstProject24, oX, oY, data);
  } else if (model24) {
    StrokeCorrectedLimits(b, oX, oY, data);
  } else {
    EndStopLimits(b,
                  p == 23   ? kLaterProject23
                  : p == 24 ? kLaterProject24
                            : kLaterProject25,
                  oX, oY, data);
  }
  data.controller = static_cast<int32_t>(Controller(format, p, module.actuator));
  // Project 25 has its limits computed like the others, but the flag that announces them stays
  // clear.
  if (p != 25) data.flags = data.flags | kFlagLimits;
}

}  // namespace

// The result is 0 with or without a calibration block, so a caller has to look at the flags. The
// actuator type is recorded in both cases.
uint32_t CNVMParserV1::GetOISCalData(sOisCalData* data) {
  if (pTilvarCal != nullptr) {
    Extract(pTilvarCal, pTilvarReCal, Format::k1,
            {GetBuildInfoCameraProject(), GetBuildInfoIntegratorPlantCode(),
             GetBuildInfoCameraBuild(), 0},
            *data);
  } else {
    data->flags = data->flags & ~kFlagLimits;  // Nothing to calibrate from.
  }
  data->actuatorType = static_cast<uint8_t>(GetBuildInfoActuator());
  return 0;
}

uint32_t CNVMParserV2::GetOISCalData(sOisCalData* data) {
  // Without its own block this format falls back to the first format's reading, which tests
  // pTilvarCal in turn.
  if (pTilvarCalV2 == nullptr) return CNVMParserV1::GetOISCalData(data);
  Extract(pTilvarCalV2, pTilvarReCalV2, Format::k2,
          {GetBuildInfoCameraProject(), GetBuildInfoIntegratorPlantCode(),
           GetBuildInfoCameraBuild(), 0},
          *data);
  data->actuatorType = static_cast<uint8_t>(GetBuildInfoActuator());
  return 0;
}

uint32_t CNVMParserV3::GetOISCalData(sOisCalData* data) {
  // The second format tests this same pointer, so the fallback passes straight on to the first.
  if (pTilvarCalV2 == nullptr) return CNVMParserV2::GetOISCalData(data);
  const uint32_t actuator = GetBuildInfoActuator();
  data->actuatorType = static_cast<uint8_t>(actuator);
  const Block b(pTilvarCalV2);
  // Stored before Extract and outside its project test, so these parameters are filled in for
  // uncalibrated projects too.
  data->plantParam[0] = b.F16(tilvar::kPlant0);
  data->plantParam[1] = b.F16(tilvar::kPlant1);
  data->plantParam[2] = b.F16(tilvar::kPlant2);
  data->plantParam[3] = b.F16(tilvar::kPlant3);
  Extract(pTilvarCalV2, pTilvarReCalV3, Format::k3,
          {GetBuildInfoCameraProject(), GetBuildInfoIntegratorPlantCode(),
           GetBuildInfoCameraBuild(), actuator},
          *data);
  return 0;
}
