// What the AD5842 does differently on the focus and stabiliser sides: its 6-byte frame with the
// focus coil's resistance read from register 0x1D every thousandth call, the delta model over the
// half-difference with a cubic and a fifth-order gain, the older two-channel table model, the
// stabiliser's pull on the sensor from the tilvar records, the reconstruction of their drive
// coefficients from the stabiliser's geometry, and the 10-bit focus codes of its linear moves.
//
// The calibration record's leading region carries the AD5842's own data: the table model's two
// channels (W, E) of 20 i16 at bytes 0-79, then four tilvar records (W at the neutral and the
// macro height, then E likewise) at bytes 80-143.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad5842_guard.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"

namespace {

// Drive counts per milliamp. kMaPerCount below is its reciprocal (1 / 8.9 = 0.11235955), so the
// two must change together, or the table model and the open-loop moves would disagree on the
// current.
constexpr float kCountsPerMa = 8.9f;
constexpr float kMaPerCount = 0.11235955f;
constexpr int32_t kInnerTravel = 23040;  ///< 90 µm.

// Overlay for the reserved bytes of the calibration record, so member order and sizes are a
// storage format. The static_assert only keeps it from outgrowing that region; it doesn't catch a
// shifted field.
struct Ad5842Record {
  ad584x::sAD5842TableChannel channel[2];
  sApsTilvarCalData tilvar[4];
};
static_assert(sizeof(Ad5842Record) <= sizeof(q6isp::sApsCalData::reserved));

// Returns a copy made with memcpy, which avoids alignment and aliasing trouble. Edits to the
// result don't reach aps_ until they are copied back, as APSInteractionEMCoefficientReconstruct
// does.
Ad5842Record RecordOf(const q6isp::sApsCalData& aps) {
  Ad5842Record record;
  std::memcpy(&record, &aps.reserved, sizeof record);
  return record;
}

int32_t Q8(double value) { return base::SaturateCast<int32_t>(value * 256.0); }
// Symmetric limit that keeps a drive inside the 11-bit two's complement field FocusDrive masks
// out.
int16_t ClampDrive(int32_t drive) { return static_cast<int16_t>(std::clamp(drive, -1023, 1023)); }
int16_t SaturateI16(float value) {
  return static_cast<int16_t>(std::clamp(base::SaturateCast<int32_t>(value), -32768, 32767));
}

}  // namespace

// --- Coil and frame -----------------------------------------------------------------------------

void CAutoFocusAD5842::ReadCoil() {
  // Starts at zero so that the arithmetic below has a defined input, since the read's result is
  // discarded.
  uint16_t n = 0;
  (void)ReadNow(ad584x::kCoilCode, &n);
  // Resistance in 16.16 fixed point. The full-scale code 4095 gives 2.0 / 14.389051 * 1000, about
  // 139, before the scaling by 65536.
  const int32_t r = base::SaturateCast<int32_t>(2.0 * n / 4095.0 / 14.389051 * 1000.0 * 65536.0);
  const int32_t r0 = aps_.coilReferenceResistance, t0 = aps_.coilReferenceTemp;
  focus_.coilTemperature[0] = r;
  // The references have 8 fractional bits, hence the factor 256 to match r. A coil 4% above its
  // reference resistance gives 0.04 / 0.004 = 10 degrees above the reference temperature. Without
  // both references the result is 0, which also avoids dividing by zero.
  focus_.coilTemperature[1] =
      r0 >= 1 && t0 >= 1 ? base::SaturateCast<int32_t>(
                               (r - 256.0 * r0) / (256.0 * r0) / 0.004 * 65536.0 + 256.0 * t0)
                         : 0;
}

// With read false no new frame is fetched: the samples are decoded from whatever frame_ already
// holds, and the call returns 0.
int CAutoFocusAD5842::OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                                 short* aps2) {
  oisLastTemperature = static_cast<int16_t>(base::SaturateCast<int32_t>(temperature));
  const uint32_t result = read ? ReadFrame() : 0;
  if (!read) ++coilCalls_;
  // A reading call refreshes the coil every time; the counter matters only for calls that reuse
  // the frame. Either way the count restarts.
  if (read || coilCalls_ >= kCoilReadPeriod) {
    coilCalls_ = 0;
    ReadCoil();
  }
  const ad584x::FrameSamples samples = ad584x::DecodeFrame({frame_.data(), row_.frameLength});
  if (wx != nullptr) *wx = samples.hallA;
  if (wy != nullptr) *wy = samples.hallB;
  // The focus pair is written only when both pointers are given; passing just one leaves it
  // untouched.
  if (aps1 != nullptr && aps2 != nullptr) {
    *aps1 = samples.aps1;
    *aps2 = samples.aps2;
  }
  return static_cast<int>(result);
}

void CAutoFocusAD5842::OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY,
                                          bool inner, bool unlimited) {
  CAutoFocusAD5844::OisTravelLimitsGet(plusX, minusX, plusY, minusY, inner, unlimited);
  // The inner limit can only narrow what the base class returned: 30000 becomes 23040, while 20000
  // stays. All four pointers must be valid on this path, because they are read back.
  if (!inner || unlimited) return;
  *plusX = std::min(*plusX, kInnerTravel);
  *minusX = std::max(*minusX, -kInnerTravel);
  *plusY = std::min(*plusY, kInnerTravel);
  *minusY = std::max(*minusY, -kInnerTravel);
}

// --- Calibration --------------------------------------------------------------------------------

ad584x::sAD5842TableChannel CAutoFocusAD5842::RecordChannel(size_t channel) const {
  return RecordOf(aps_).channel[channel];
}

sApsTilvarCalData CAutoFocusAD5842::RecordTilvar(size_t index) const {
  return RecordOf(aps_).tilvar[index];
}

// Corrects the drive coefficients in place inside aps_. A second call would start from the already
// corrected values and apply the change again, so run it once per loaded record.
void CAutoFocusAD5842::APSInteractionEMCoefficientReconstruct() {
  const float f = ois_.calFudgeFactor;
  // The 1.22 here cancels against the one in a to d, leaving f * micronsToB / 256 times a sine or
  // cosine. With tx = 0 and ty = pi/2, b and c vanish and each drive term is corrected by its own
  // axis alone.
  const float kx = 1.0f / (f * ois_.micronsToB[0] / 256.0f * 1.22f);
  const float ky = 1.0f / (f * ois_.micronsToB[1] / 256.0f * 1.22f);
  const float tx = ois_.radiansFromXtoB[0], ty = ois_.radiansFromXtoB[1];
  const float halfPi = std::numbers::pi_v<float> / 2.0f;
  const float a = std::cos(ty - halfPi) / 1.22f / kx;
  const float b = -std::sin(tx) / 1.22f / ky;
  const float c = std::sin(ty - halfPi) / 1.22f / kx;
  const float d = std::cos(tx) / 1.22f / ky;
  Ad5842Record record = RecordOf(aps_);
  // Both new values depend on both old ones, so drive[1] must not see the drive[0] just written.
  const Ad5842Record original = record;  // the eight values, copied aside
  for (size_t i = 0; i < 4; ++i) {
    // Coefficients are stored with 15 fractional bits: 16384 gives p = 0.5. With a = 2 and b = 0
    // the new drive[0] is 16384 - 256 = 16128.
    const float p = std::ldexp(static_cast<float>(original.tilvar[i].drive[0]), -15);
    const float q = std::ldexp(static_cast<float>(original.tilvar[i].drive[1]), -15);
    record.tilvar[i].drive[0] =
        SaturateI16(original.tilvar[i].drive[0] + 256.0f * (-p * a - q * b));
    record.tilvar[i].drive[1] =
        SaturateI16(original.tilvar[i].drive[1] + 256.0f * (-p * c - q * d));
  }
  std::memcpy(&aps_.reserved, &record, sizeof record);
}

// --- Estimates ----------------------------------------------------------------------------------

float CAutoFocusAD5842::SelfCoupling(float drive) const {
  // Blends the two gains linearly over the drive: -680 gives k = 0 and the n gain, 1023 gives k =
  // 1 and the p gain. Drives below -680 extrapolate, and a drive of 0 yields no coupling whatever
  // the gains.
  const float k = (drive + 680.0f) / 1703.0f;
  return (aps_.Bz_emCoupling_n_Delta +
          k * (aps_.Bz_emCoupling_p_Delta - aps_.Bz_emCoupling_n_Delta)) *
         drive;
}

float CAutoFocusAD5842::APSDeltaGetOisInterOffset(float x, float y) {
  const q6isp::sApsOisInteraction& s = aps_.oisInterWide;
  float k[5] = {s.ois_inter_c1, s.ois_inter_c2, s.ois_inter_c3, s.ois_inter_c4, s.ois_inter_c5};
  // The option bit enables blending between the two calibrated heights. The height is the previous
  // estimate's position, so this must run before the new result is stored. The fraction isn't
  // clamped, and positions outside n to m extrapolate.
  if ((aps_.apsCalibrationOption & 0x04) != 0) {
    const float n = static_cast<float>(aps_.dualHeightN) / 256.0f;
    const float m = static_cast<float>(aps_.dualHeightM) / 256.0f;
    interactionT_ =
        (static_cast<float>(estimate_.apsPosition()) / 256.0f - n) / std::max(m - n, 1e-8f);
    const float km[5] = {s.ois_inter_c1_M, s.ois_inter_c2_M, s.ois_inter_c3_M, s.ois_inter_c4_M,
                         s.ois_inter_c5_M};
    for (size_t i = 0; i < 5; ++i) k[i] += interactionT_ * (km[i] - k[i]);
  }
  // The drive terms use a single pair of coefficients at every height; only the five position
  // terms are blended.
  const float drive = s.ois_inter_b1 * oisRaw_[0] + s.ois_inter_b2 * oisRaw_[1];
  sample_.word[1] = Q8(drive);
  const float offset = k[0] * x + k[1] * x * x + k[2] * y + k[3] * x * y + k[4] * y * y + drive;
  stabiliserPositionInteraction_ = Q8(offset);
  return offset;
}

void CAutoFocusAD5842::APSDeltaGetPosition(int* out, int stabX, int stabY, float, bool read, bool) {
  short a = 0, b = 0;
  const int result = OisGetRawSensorMeasurement(nullptr, nullptr, read, &a, &b);
  (void)result;
  // The open-loop estimate adds the drive's displacement to the rest position. Dividing by counts
  // per micron gives microns, and 256 makes that fixed point. A gravity component of 1 removes the
  // sag entirely.
  const float g = focus_.currentGravityZ;
  focus_.olEstimate = base::SaturateCast<int32_t>(
      focus_.lastDrive / (kCountsPerMa / focus_.vcmSensitivity) * 256.0f +
      (1.0f - g) * focus_.gravitySag + focus_.neutral);
  const float stabiliser = focus_.stabiliserInteractionOn
                               ? APSDeltaGetOisInterOffset(stabX / 256.0f, stabY / 256.0f)
                               : 0.0f;
  const float self = focus_.selfCouplingOn ? SelfCoupling(focus_.lastDrive) : 0.0f;
  const float dT = temperature - aps_.ApsInitialTemp_Delta;
  // Half the difference cancels any shift common to both samples: 300 and 100 give 100, and so do
  // 350 and 150. The corrections are in the same counts, so they come off before the cubic.
  const float x = (a - b) * 0.5f - stabiliser - self - estimate_.endstopOffset() -
                  dT * aps_.beta_Delta - dT * dT * aps_.beta2_Delta;
  const auto cubic = [this](float v) {
    return aps_.APS_Delta_C0 + aps_.APS_Delta_C1 * v + aps_.APS_Delta_C2 * v * v +
           aps_.APS_Delta_C3 * v * v * v;
  };
  // A first pass finds the position only to evaluate the temperature-dependent gain there. The
  // second pass converts the adjusted counts; when dT is 0, x2 equals x and both passes agree.
  const float z = cubic(x);
  const float q = aps_.APS_Delta_A1 * z + aps_.APS_Delta_A2 * z * z +
                  aps_.APS_Delta_A3 * z * z * z + aps_.APS_Delta_A4 * z * z * z * z +
                  aps_.APS_Delta_A5 * z * z * z * z * z;
  const float x2 = x - dT * aps_.rho_Delta * q;
  const int32_t position = Q8(cubic(x2));
  estimate_.SetResult(x2, position, position);
  sample_.word[4] = position;
  sample_.word[12] = Q8(self);
  focus_.estimateDrive = focus_.lastDrive;
  if (out != nullptr) *out = position;
}

void CAutoFocusAD5842::APSGetPosition(int* out, int stabX, int stabY, float, bool read) {
  short raw[2] = {};
  (void)OisGetRawSensorMeasurement(nullptr, nullptr, read, &raw[0], &raw[1]);
  const Ad5842Record record = RecordOf(aps_);
  const float x = stabX / 256.0f, y = stabY / 256.0f;
  // The self-coupling's drive that holds the last position, from the current-of-position cubic.
  const float z0 = static_cast<float>(estimate_.apsPosition()) / 256.0f;
  // The cubic yields milliamps, and dividing by kMaPerCount turns them into drive counts.
  const float d0 = (aps_.aps_vcm_c0_mAum + aps_.aps_vcm_c1_mAum * z0 +
                    aps_.aps_vcm_c2_mAum * z0 * z0 + aps_.aps_vcm_c3_mAum * z0 * z0 * z0) /
                   kMaPerCount;
  const float drive = focus_.lastDrive;
  const float k1 = (drive + 680.0f) / 1703.0f, k2 = (d0 + 680.0f) / 1703.0f;
  const int32_t t = base::SaturateCast<int32_t>(temperature * 256.0f);
  float z[2];
  for (size_t c = 0; c < 2; ++c) {
    const ad584x::sAD5842TableChannel& k = record.channel[c];
    float coil = 0.0f;
    if (focus_.stabiliserInteractionOn) {
      // Each channel owns two consecutive tilvar records: 0 and 1 for the first, 2 and 3 for the
      // second, neutral height before macro.
      coil += APSGetOisInterOffset(record.tilvar[2 * c], record.tilvar[2 * c + 1], x, y, 0, 0);
    }
    if (focus_.selfCouplingOn) {
      const float p = std::ldexp(static_cast<float>(k.selfCouplingP), -15);
      const float n = std::ldexp(static_cast<float>(k.selfCouplingN), -15);
      // Only the excess over the coupling at the holding drive d0 is removed, so this term is zero
      // when the actual drive equals d0.
      coil += (p * k1 + n * (1 - k1)) * drive - d0 * (p * k2 + n * (1 - k2));
    }
    z[c] = table_.Position(c, table_.Corrected(c, raw[c], coil, t), t);
  }
  // Averages the channels, then adds the fixed-point offset: 100 and 102 microns give 25856, which
  // is 101 * 256.
  const int32_t position =
      base::SaturateCast<int32_t>((z[0] * 256.0f + z[1] * 256.0f) / 2.0f + focus_.zOffset);
  // This model has no single corrected count, so the value already held is passed back.
  estimate_.SetResult(estimate_.lastCorrectedCounts(), position, position);
  if (out != nullptr) *out = position;
}

float CAutoFocusAD5842::APSGetOisInterOffset(sApsTilvarCalData first, sApsTilvarCalData second,
                                             float x, float y, float, float) {
  const double n = aps_.dualHeightN / 256.0, m = aps_.dualHeightM / 256.0;
  // Equal heights would divide by zero; t = 0 then selects the first record's coefficients.
  const double t = m != n ? (estimate_.apsPosition() / 256.0 - n) / (m - n) : 0.0;
  double k[5];
  for (size_t i = 0; i < 5; ++i) {
    k[i] = first.position[i];
    if ((aps_.apsCalibrationOption & 0x04) != 0) {
      // Truncation keeps blended coefficients whole, like the stored ones: halfway between 100 and
      // 105 gives 102, not 102.5.
      k[i] = std::trunc(k[i] + (second.position[i] - k[i]) * t);
    }
  }
  const double dx = x, dy = y;
  // The linear position terms carry 8 fractional bits, the quadratic and drive terms 15, so the
  // shifts can't be merged. The drive terms come from the first record only.
  return static_cast<float>(std::ldexp(first.drive[0] * static_cast<double>(oisRaw_[0]), -15) +
                            std::ldexp(first.drive[1] * static_cast<double>(oisRaw_[1]), -15) +
                            std::ldexp(k[0] * dx, -8) + std::ldexp(k[1] * dx * dx, -15) +
                            std::ldexp(k[2] * dy, -8) + std::ldexp(k[3] * dx * dy, -15) +
                            std::ldexp(k[4] * dy * dy, -15));
}

// --- Moves --------------------------------------------------------------------------------------

void CAutoFocusAD5842::FocusDrive(int16_t drive) {
  (void)Stage(ad584x::reg::kFocusDrive, static_cast<uint16_t>((drive & 0x7FF) | afPwmMode << 11));
  // lastDrive changes only after a successful send, so it keeps describing the last drive
  // delivered, which the estimates and the skip test in WriteLinearDrive rely on.
  if (Send() == 0) focus_.lastDrive = drive;
}

int CAutoFocusAD5842::MoveToPosition(unsigned short p) {
  const uint32_t range = uint32_t{focus_.maxHWPos} - focus_.minHWPos + 1;
  // Maps p from 0 to 255 onto the inclusive hardware range. With limits 0 and 1023, p = 128 gives
  // code 512 and p = 255 gives 1020.
  focus_.requestedCode = static_cast<uint16_t>(focus_.minHWPos + ((range * p) >> 8));
  focus_.commandedCode = GravityLimited(focus_.requestedCode);
  // Code 512 is zero drive. Code 0 would give -1024, which the clamp raises to -1023.
  FocusDrive(ClampDrive(2 * focus_.commandedCode - 1024));
  focus_.logicalPosition = static_cast<int16_t>(p);
  return 0;
}

/// A linear move's drive: its 10-bit code, the write (always, or when the drive changed), the
/// drive as a displacement and the logical position.
void CAutoFocusAD5842::WriteLinearDrive(int16_t drive, bool always, int* out) {
  // Inverse of the mapping in MoveToPosition, with the low bit lost: 0 gives 512, and both 1022
  // and 1023 give 1023.
  const int32_t code = (drive + 1024) / 2;
  focus_.commandedCode = static_cast<uint16_t>(code);
  // After a failed send lastDrive still holds the old value, so repeating the same request writes
  // again. The bookkeeping below is refreshed even when the write is skipped.
  if (always || drive != focus_.lastDrive) FocusDrive(drive);
  focus_.lastDriveValue =
      base::SaturateCast<int32_t>(drive * 256.0f * aps_.vcmSensitivity / kCountsPerMa);
  const int32_t span = focus_.maxHWPos - focus_.minHWPos + 1;
  // Codes at or below the minimum report 0, and the cap keeps the top within 8 bits: with limits
  // 100 and 355, code 400 would otherwise give 300.
  focus_.logicalPosition = static_cast<int16_t>(
      code <= focus_.minHWPos ? 0 : std::min<int32_t>((code - focus_.minHWPos) * 256 / span, 255));
  if (out != nullptr) *out = focus_.lastDriveValue;
}

void CAutoFocusAD5842::APSMoveToPositionOL(int z, int* out) {
  // The position the lens takes at zero drive. It is the same rest term as in APSDeltaGetPosition,
  // so the drive covers only the distance from there.
  const int32_t rest = base::SaturateCast<int32_t>((1.0f - focus_.currentGravityZ) *
                                                       static_cast<float>(focus_.gravitySag) +
                                                   static_cast<float>(focus_.neutral));
  // Counts per micron. A sensitivity of 4.45 microns per milliamp gives 2, so a target 10 microns
  // above rest (2560) becomes a drive of 20.
  const float perUm = kCountsPerMa / aps_.vcmSensitivity;
  WriteLinearDrive(
      ClampDrive(base::SaturateCast<int32_t>(perUm * static_cast<float>(z - rest) / 256.0f)), false,
      out);
}

void CAutoFocusAD5842::APSMoveToPositionVelOL(int z, int* out) {
  // No target filter: the damping term alone, when there is a gain.
  if (focus_.velocityGain != 0.0f) {
    // The velocity comes from the stored estimate, so a position must be measured between moves
    // for the damping to follow the lens.
    const float measured = static_cast<float>(estimate_.linearPosition());
    z = base::SaturateCast<int32_t>(
        static_cast<float>(z) +
        velocity_.Damp(focus_.velocityGain, velocity_.VelocityOf(measured)));
  }
  APSMoveToPositionOL(z, out);
}

// Takes a displacement from rest, not an absolute position: no sag or neutral is subtracted, and
// an effort of 0 means zero drive. It writes even when the drive is unchanged.
void CAutoFocusAD5842::APSMoveToPosition(int effort, int* out) {
  const float perUm = kCountsPerMa / aps_.vcmSensitivity;
  WriteLinearDrive(
      ClampDrive(base::SaturateCast<int32_t>(perUm * static_cast<float>(effort) / 256.0f)), true,
      out);
}

// Bypasses WriteLinearDrive, so commandedCode, lastDriveValue and logicalPosition keep the values
// of the previous move.
void CAutoFocusAD5842::ApsSetRawActuatorValue(short drive) {
  const int16_t clamped = ClampDrive(drive);
  FocusDrive(clamped);  // no ringing update with the write
  focus_.velocityTarget = clamped;
}
