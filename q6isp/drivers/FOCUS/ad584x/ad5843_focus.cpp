// What the AD5843 does differently on the focus and stabiliser sides: the focus drive goes out
// inline with the ringing register 0x0F and every time; the estimate always takes the half-sum,
// subtracts a cross-coupling input and computes the coil's field without a register; the module
// chooses the Hall axes and the nonlinear gain model; the stabiliser drive always goes as the fast
// frame; the model moves use the secant slope within the loop gain's bounds; and the optics keep
// their own nominal focal lengths and limits.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/closed_loop/thin_lens.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {

// Drive counts per milliampere; the limit of 1023 counts is reached at just under 150 mA.
constexpr float kCountsPerMa = 6.8233333f;

/// The stabiliser-interaction groups of the AD5843's modules.
constexpr uint8_t kWideInteraction[] = {23, 25, 35};
constexpr uint8_t kTeleInteraction[] = {24, 36};

template <size_t N>
bool In(const uint8_t (&ids)[N], uint8_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The range is symmetric, so a code formed as drive + 1024 stays within 1 to 2047.
int16_t ClampDrive(int32_t drive) { return static_cast<int16_t>(std::clamp(drive, -1023, 1023)); }

int32_t Q8(float value) { return base::SaturateCast<int32_t>(value * 256.0f); }

/// value kept between nominal × low and nominal × high, whatever the nominal's sign.
float Bounded(float value, float nominal, float low, float high) {
  // A negative nominal swaps the two products, and std::clamp needs its lower bound first: -2 with
  // 0.9 and 1.1 gives -1.8 and -2.2, sorted to -2.2 and -1.8.
  const float a = nominal * low, b = nominal * high;
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

// --- Focus drive --------------------------------------------------------------------------------

void CAutoFocusAD5843::sendBiDirPosition(unsigned short code) {
  // Code 1024 is zero current, so 1500 becomes a drive of 476; code 0 would be -1024 and is held
  // at -1023.
  const int16_t drive = ClampDrive(int32_t{code} - 1024);
  // Needs the previous drive as well as the new one, so lastDrive may change only at the end. A
  // changed ringing value is staged ahead of the drive and leaves in the same send.
  const uint16_t ring = UpdateARCControl(focus_.lastDrive, drive, focus_.ringValue);
  if (ring != focus_.ringValue) {
    focus_.ringValue = ring;
    (void)Stage(row_.ringRegister, ring);
  }
  (void)Stage(ad584x::reg::kFocusDrive, static_cast<uint16_t>((drive & 0x7FF) | afPwmMode << 11));
  (void)Send();
  // The estimate takes its coil field from this value, so it must follow what was really sent,
  // after clamping.
  focus_.lastDrive = drive;
}

void CAutoFocusAD5843::FocusDrive(int16_t drive) {
  sendBiDirPosition(static_cast<unsigned short>(drive + 1024));
}

void CAutoFocusAD5843::ApsSetRawActuatorValue(short drive) {
  // Clamped before the cast, because a negative sum would wrap: -1100 + 1024 is -76, which as an
  // unsigned code is 65460 and would end up as full positive drive.
  const int16_t clamped = ClampDrive(drive);
  sendBiDirPosition(static_cast<unsigned short>(clamped + 1024));
  focus_.velocityTarget = clamped;
}

// --- Position estimate --------------------------------------------------------------------------

ad584x::ApsDeltaModel CAutoFocusAD5843::DeltaModel() const {
  ad584x::ApsDeltaModel model = ad584x::ApsDeltaModel::From(aps_);
  // One module build subtracts the second channel whatever its sign bits say.
  if (aps_.cameraModule == 0x19 && aps_.cameraVer == 0x0F && aps_.cameraBuild == 0x40 &&
      aps_.cameraConfig >= 1 && aps_.cameraConfig <= 3) {
    // Changes only the returned copy; the record in aps_ stays as it was read.
    model.channelsAdd = false;
  }
  return model;
}

void CAutoFocusAD5843::APSDeltaGetPosition(int* out, int stabX, int stabY, float cross, bool read,
                                           bool) {
  // The open-loop estimate comes from the drive and gravity alone, so it needs no sensor data and
  // is recorded beside the measured one.
  GetOLTargetPosition(focus_.lastDrive, &focus_.olEstimate, focus_.currentGravityZ);
  sample_.word[5] = focus_.olEstimate;
  sample_.word[6] = Q8(focus_.currentGravityZ);
  // With read false the frame already held in frame_ is decoded again, so an estimate can be
  // repeated without bus traffic.
  short a = 0, b = 0;
  (void)OisGetRawSensorMeasurement(nullptr, nullptr, read, &a, &b);
  ad584x::CoilTerms terms;
  if (focus_.stabiliserInteractionOn) {
    // This call uses the position of the previous estimate as its height, so it has to come before
    // Estimate replaces that. The inputs are Q8 and are scaled down here.
    terms.stabiliserPosition = APSDeltaGetOisInterOffset(static_cast<float>(stabX) / 256.0f,
                                                         static_cast<float>(stabY) / 256.0f);
    sample_.word[0] = stabiliserPositionInteraction_;
  }
  // Added outside the condition, so the cross-coupling counts even while the stabiliser
  // interaction is switched off.
  terms.stabiliserPosition += aps_.Cross_AF_emCoupling_C1 * cross;
  if (focus_.selfCouplingOn) {
    // The coefficient depends on the drive and the two effective limits; multiplied by the drive
    // it gives the coil's own field.
    terms.selfCoupling =
        ad584x::SelfCouplingCoefficient(estimate_.model(), focus_.lastDrive,
                                        focus_.effectiveLimits[0], focus_.effectiveLimits[1]) *
        focus_.lastDrive;
  }
  sample_.word[13] = 0;
  sample_.word[12] = Q8(terms.selfCoupling);
  // The offset has to be handed over before Estimate runs, or it would take effect one estimate
  // late.
  estimate_.SetOffsetEstimate(focus_.offsetEstimate, focus_.useOffsetEstimate);
  estimate_.Estimate(a, b, temperature, terms, {});
  // Copies just the words that the estimator owns; the others are filled in by this class.
  for (size_t w : {4u, 7u, 8u, 9u, 10u, 11u}) sample_.word[w] = estimate_.samples()[w];
  focus_.estimateDrive = focus_.lastDrive;
  if (out != nullptr) *out = estimate_.apsPosition();
}

float CAutoFocusAD5843::APSDeltaGetOisInterOffset(float x, float y) {
  const float n = static_cast<float>(aps_.dualHeightN) / 256.0f;
  const float m = static_cast<float>(aps_.dualHeightM) / 256.0f;
  const float z = static_cast<float>(estimate_.apsPosition()) / 256.0f;
  // The weight is 0 at height N and 1 at height M, and it is not limited outside them. With N =
  // 100, M = 300 and z = 150 it is 0.25, so coefficients of 2 and 6 blend to 3. The floor keeps
  // the divisor positive when the heights are equal.
  interactionT_ = (z - n) / std::max(m - n, 1e-8f);
  // The five coefficients at height M of each set; the constant term takes no part.
  const auto sumM = [](const q6isp::sApsOisInteraction& s) {
    return s.ois_inter_c1_M + s.ois_inter_c2_M + s.ois_inter_c3_M + s.ois_inter_c4_M +
           s.ois_inter_c5_M;
  };
  // A zero sum is taken as no recorded interaction, and then neither the position part nor the
  // drive part applies.
  if (sumM(aps_.oisInterWide) + sumM(aps_.oisInterTele) == 0.0f) return 0.0f;
  const q6isp::sApsOisInteraction* set =
      In(kWideInteraction, aps_.cameraModule)   ? &aps_.oisInterWide
      : In(kTeleInteraction, aps_.cameraModule) ? &aps_.oisInterTele
                                                : nullptr;
  // Stays zero for a module in neither group, which leaves only the drive part below.
  std::array<float, 5> k{};
  if (set != nullptr) {
    const float c[5] = {set->ois_inter_c1, set->ois_inter_c2, set->ois_inter_c3, set->ois_inter_c4,
                        set->ois_inter_c5};
    const float cm[5] = {set->ois_inter_c1_M, set->ois_inter_c2_M, set->ois_inter_c3_M,
                         set->ois_inter_c4_M, set->ois_inter_c5_M};
    for (size_t i = 0; i < 5; ++i) k[i] = c[i] + interactionT_ * (cm[i] - c[i]);
  }
  const float offset = k[0] * x + k[1] * x * x + k[2] * y + k[3] * x * y + k[4] * y * y;
  stabiliserPositionInteraction_ = Q8(offset);
  const q6isp::sApsOisInteraction& wide = aps_.oisInterWide;
  // The drive part takes b1 and b2 from the wide set for all modules, the tele ones included.
  const float drive = wide.ois_inter_b1 * oisRaw_[0] + wide.ois_inter_b2 * oisRaw_[1];
  sample_.word[1] = Q8(drive);
  return offset + drive;
}

float CAutoFocusAD5843::ApsBzCorrection(float drive) {
  // Uses fixed limits that depend on the module, not the effective limits that the estimate works
  // with.
  const float lower = -448.0f;
  const float upper = In(kWideInteraction, aps_.cameraModule) ? 896.0f : 960.0f;
  return ad584x::SelfCouplingCoefficient(estimate_.model(), drive, lower, upper) * drive;
}

// --- Stabiliser -----------------------------------------------------------------------------

int CAutoFocusAD5843::OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                                 short* aps2) {
  oisLastTemperature = static_cast<int16_t>(base::SaturateCast<int32_t>(temperature));
  const uint32_t result = read ? ReadFrame() : 0;
  const ad584x::FrameSamples samples = ad584x::DecodeFrame({frame_.data(), row_.frameLength});
  // The module's build decides which Hall channel is which axis, and their signs.
  int16_t x = samples.hallA, y = samples.hallB;
  // For hallA = 300 and hallB = -40, modules 23 and 35 give x = -40, y = -300, while 24 and 36
  // give x = -300, y = -40. Other modules keep the channels as they are.
  if (aps_.cameraModule == 23 || aps_.cameraModule == 35) {
    x = samples.hallB;
    y = static_cast<int16_t>(-samples.hallA);
  } else if (aps_.cameraModule == 24 || aps_.cameraModule == 36) {
    x = static_cast<int16_t>(-samples.hallA);
    y = samples.hallB;
  }
  if (wx != nullptr) *wx = x;
  if (wy != nullptr) *wy = y;
  // The two focus samples are delivered as a pair: if either pointer is null, neither is written.
  if (aps1 != nullptr && aps2 != nullptr) {
    *aps1 = samples.aps1;
    *aps2 = samples.aps2;
  }
  return static_cast<int>(result);
}

bool CAutoFocusAD5843::NonlinearModule() const {
  return aps_.cameraModule == 36 || aps_.cameraModule == 24;
}

ad584x::StabiliserPosition CAutoFocusAD5843::GainModelPosition(ad584x::StabiliserPosition first,
                                                               float px, float py) {
  if (!NonlinearModule()) return first;
  // The gains depend on the position and the position on the gains, so this makes two passes. The
  // first position sets the gains, the Hall values are converted again, and the second position
  // sets the gains that stay in force. Dividing by 256 and the fudge factor brings the positions
  // to the scale of the gain model, so the factor must not be zero.
  const float f = ois_.calFudgeFactor;
  OisUpdateNonlinGains(first.x / 256.0f / f, first.y / 256.0f / f);
  const ad584x::StabiliserPosition second = HallToPosition(px, py);
  OisUpdateNonlinGains(second.x / 256.0f / f, second.y / 256.0f / f);
  return second;
}

void CAutoFocusAD5843::OisUpdateNonlinGains(float u, float v) {
  // Starts from the nominal matrices on each call, so corrections never accumulate. Only the
  // off-diagonal terms change: [1][0] by up to 2 percent with v, [0][1] by up to 10 percent with
  // u.
  ad584x::Matrix2 h = nominalHall_;
  ad584x::Matrix2 b = nominalDrive_;
  h[1][0] =
      Bounded(nominalHall_[1][0] + ois_.tlr_H0_quad_y[0] * v, nominalHall_[1][0], 0.98f, 1.02f);
  b[1][0] =
      Bounded(nominalDrive_[1][0] + ois_.tlr_B1_quad_y[0] * v, nominalDrive_[1][0], 0.98f, 1.02f);
  h[0][1] = Bounded(nominalHall_[0][1] + ois_.tlr_H1_quad_x[0] * u, nominalHall_[0][1], 0.9f, 1.1f);
  b[0][1] =
      Bounded(nominalDrive_[0][1] + ois_.tlr_B2_quad_x[0] * u, nominalDrive_[0][1], 0.9f, 1.1f);
  stabiliser_.SetMatrices(h, b);
}

// --- Model moves --------------------------------------------------------------------------------

void CAutoFocusAD5843::APSMoveToPositionOL(int z, int* out) {
  // A top stop of zero means none is recorded, and the target is then not limited. The bottom
  // limit is applied last and would win if the two conflicted.
  if (aps_.aps_topEndStop_zPos != 0.0f) {
    z = std::min(z, Q8(aps_.aps_topEndStop_zPos));
    z = std::max(z, Q8(aps_.aps_bottomEndStop_zPos));
  }
  const float delta = static_cast<float>(z - focus_.neutral) / 256.0f;
  const float u = aps_.vcmSensitivityMaPerUm;
  // The slope follows the target's distance from neutral, but the loop gain can move it no further
  // than 20 percent from the module's sensitivity u.
  const float sigma = std::clamp(focus_.loopGain * Slope(delta), 0.8f * u, 1.2f * u);
  const int32_t rest = ad584x::RestPosition(MoveModel(), focus_.currentGravityZ);
  // The current is proportional to the distance from the rest position under gravity. At 0.5 mA/µm
  // and 100 µm, a Q8 difference of 25600, this gives 341 counts.
  const int32_t wanted =
      base::SaturateCast<int32_t>(sigma * static_cast<float>(z - rest) * kCountsPerMa / 256.0f);
  int16_t drive = ClampDrive(wanted);
  if (focus_.clampToGravityLimits) {
    const int32_t code = std::clamp<int32_t>(drive + 1024, focus_.gravityInf, focus_.gravityMac);
    drive = static_cast<int16_t>(code - 1024);
  }
  focus_.commandedCode = static_cast<uint16_t>(drive + 1024);
  if (drive != focus_.lastDrive) sendBiDirPosition(focus_.commandedCode);
  // If no clamp changed the drive, the target itself is reported; otherwise the value is worked
  // back from the drive that was really used.
  focus_.lastDriveValue = drive == wanted ? z : ad584x::DriveValue(drive, sigma);
  if (out != nullptr) *out = focus_.lastDriveValue;
}

void CAutoFocusAD5843::APSMoveToPositionVelOL(int z, int* out) {
  // MoveModel's result is held in a local, so the bounded slope applies to this step alone.
  ad584x::FocusMoveModel model = MoveModel();
  model.boundedVelocitySlope = true;  // the slope of its open loop
  const ad584x::Drive drive = ad584x::VelocityOpenLoopStep(
      model, velocity_, focus_.velocityGain, z, estimate_.linearPosition(), focus_.currentGravityZ);
  StoreMoveResult(drive.drive, drive.slope, out);
}

void CAutoFocusAD5843::APSMoveToPosition(int effort, int* out) {
  // The slope is taken at the estimated position, held within the linear range, since effort is an
  // amount of drive and not a target. The slope bounds come from the module record.
  const int32_t p = std::clamp(estimate_.linearPosition(), focus_.linearBottom, focus_.linearTop);
  const float delta = static_cast<float>(p - focus_.neutral) / 256.0f;
  const float u = aps_.vcmSensitivityMaPerUm;
  const float sigma =
      std::clamp(focus_.loopGain * Slope(delta), aps_.slopeClampLow * u, aps_.slopeClampHigh * u);
  const int16_t drive = ClampDrive(
      base::SaturateCast<int32_t>(sigma * static_cast<float>(effort) * kCountsPerMa / 256.0f));
  focus_.commandedCode = static_cast<uint16_t>(drive + 1024);
  if (drive != focus_.lastDrive) sendBiDirPosition(focus_.commandedCode);
  // By now lastDrive equals the new drive whether or not it had to be sent.
  focus_.lastDriveValue = ad584x::DriveValue(focus_.lastDrive, sigma);
  if (out != nullptr) *out = focus_.lastDriveValue;
}

// --- Optics -------------------------------------------------------------------------------------

float CAutoFocusAD5843::GetNominalEFL() {
  // Focal lengths are Q16 here: 393216 is 6.0, 432537 about 6.6 and 262144 is 4.0. A recorded
  // value goes before all of these.
  if (aps_.EFL != 0) return static_cast<float>(aps_.EFL);
  if (aps_.cameraModule == 0x18 || aps_.cameraModule == 0x24) return 393216.0f;
  if (aps_.cameraModule == 0x1A) return 432537.0f;
  return 262144.0f;
}

float CAutoFocusAD5843::ApsGetEFL() {
  // The coefficient is in thousandths per degree: 2 over 10 degrees adds 0.02, about 1311 in Q16.
  // The recorded focal length is used as it stands, without the nominal values above.
  return static_cast<float>(base::SaturateCast<int32_t>(
      (temperature - aps_.EFL_Temp_Delta) * focus_.eflTemperatureCoefficient * 65536.0f / 1000.0f +
      static_cast<float>(aps_.EFL)));
}

bool CAutoFocusAD5843::ChartFocusModule() const {
  return aps_.cameraModule == 0x19 && (aps_.cameraVer == 0x11 || aps_.cameraVer == 0x0E);
}

void CAutoFocusAD5843::APSGetFocusOffset() {
  // Off the chart path the infinity focus position keeps what it was.
  const int32_t infinity = focus_.infinityFocusPosition;
  // The base method may write the infinity position, so it is saved before the call and put back
  // after it for modules off the chart path.
  CAutoFocusAD5844::APSGetFocusOffset();
  if (!ChartFocusModule()) focus_.infinityFocusPosition = infinity;
}

int CAutoFocusAD5843::APSGetObjectDistance(int di) {
  const int32_t focal = base::SaturateCast<int32_t>(ApsGetEFL());
  // The distance is found through its inverse, and the near limit setting governs how values close
  // to zero are treated.
  const int32_t distance = closed_loop::ObjectDistance(
      closed_loop::InverseObjectDistance(focal, di), closed_loop::NearLimit::kAwayFromZero);
  sample_.word[2] = distance;
  return distance;
}

void CAutoFocusAD5843::GetHyperFocalObjectDistance(int focal, float* k, int* h) {
  // The products come to 0.0048 and 0.0056. The factor is computed even if k is null, because the
  // hyperfocal distance needs it.
  const float factor = aps_.cameraModule == 0x18 || aps_.cameraModule == 0x24 ? 2.4f * 0.002f
                       : aps_.cameraModule == 0x1A                            ? 2.8f * 0.002f
                                                                              : 0.004392f;
  if (k != nullptr) *k = factor;
  if (h != nullptr) *h = closed_loop::HyperfocalDistance(focal, factor);
}
