// What the AD5842 does differently with its 10-bit focus limits, gravity, ringing and stabiliser:
// the plain focus limits are its native ones, cut at both ends by the macro distance; gravity
// narrows them without marking the direction known; the ringing register 0x0F carries the
// actuator type's word, switched whole; the stabiliser position comes from the new calculation
// (matrices of the Hall directions) or the old one (coupling factors per axis), and targets go to
// drives through the coil directions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad584x/ad5842_limits";
// The reciprocal of the 0.11235955 mA per count used by the focus model; it turns a sensitivity
// per mA into one per count.
constexpr float kCountsPerMa = 8.9f;
constexpr int32_t kPositionLimit = 128000;

// Clamps before narrowing, so a large drive cannot wrap. The range is symmetric: -1024 becomes
// -1023.
int16_t ClampDrive(int32_t drive) { return static_cast<int16_t>(std::clamp(drive, -1023, 1023)); }

// Saturates to 32 bits first, so a float beyond the integer range still ends at one of the two
// limits.
int32_t LimitPosition(float value) {
  return std::clamp(base::SaturateCast<int32_t>(value), -kPositionLimit, kPositionLimit);
}

}  // namespace

// --- Focus limits -------------------------------------------------------------------------------

int32_t CAutoFocusAD5842::MacroCut() const {
  // Compares the calibrated peak-to-peak span with the travel that focusing at the macro distance
  // takes, and gives half the difference to each end. With 100 mm and f = 4 mm, v is 400 / 96 =
  // 4.167 mm, a travel of 167 µm; at 8.9 µm per mA that is 167 counts, and a span of 200 leaves a
  // cut of 17.
  const float distance = aps_.macroLimitDistance;
  // With no cut, the limits are exactly the hardware positions.
  if (!focus_.bEnableFocusDACLimiting || distance == 0.0f) return 0;
  // EFL is Q16 millimetres; 4.0 mm stands in for a zero EFL, which would otherwise put the image
  // distance at 0.
  const float f = aps_.EFL != 0 ? static_cast<float>(aps_.EFL) / 65536.0f : 4.0f;
  const float v = ad584x::QuotientOrZero(distance * f, distance - f);
  const float delta =
      -ad584x::QuotientOrZero(1000.0f * std::fabs(f - v), aps_.vcmSensitivity / kCountsPerMa);
  return base::SaturateCast<int32_t>(((aps_.mcupPeak + delta) - aps_.infdPeak) * 0.5f + 0.5f);
}

// Starts from the stored hardware positions and not from the previous limits, so repeated calls do
// not add up their cuts. Positions 100 and 900 with a cut of 17 give 117 and 883. Clamping
// precedes the narrowing to 16 bits.
void CAutoFocusAD5842::updateAFDACLimits() {
  const int32_t cut = MacroCut();
  focus_.dacLower = static_cast<uint16_t>(std::clamp(focus_.minHWPos + cut, 0, 0xFFFF));
  focus_.dacUpper = static_cast<uint16_t>(std::clamp(focus_.maxHWPos - cut, 0, 0xFFFF));
}

// Resets the gravity limits along with the hardware ones, so an earlier narrowing does not outlive
// the new range. The recalculation comes last because it reads the positions stored here.
void CAutoFocusAD5842::FocusLimitsSet(unsigned short inf, unsigned short mac) {
  focus_.minHWPos = inf;
  focus_.maxHWPos = focus_.maxHWPosLimited = mac;
  focus_.gravityInf = inf;
  focus_.gravityMac = mac;
  updateAFDACLimits();
}

// MacroCut reads this flag, so the limits must be recalculated for a switch to take effect.
void CAutoFocusAD5842::FocusDACLimitingEnable(bool enable) {
  focus_.bEnableFocusDACLimiting = enable;
  updateAFDACLimits();
}

int CAutoFocusAD5842::UpdateZGravity(float g, bool write) {
  (void)GravityLimits(g, write);  // the direction is not marked known
  return 0;
}

// Only disabling moves the lens; enabling just records the state and the code.
int CAutoFocusAD5842::FocusEnable(bool enable, unsigned short position) {
  focus_.enabled = enable;
  focus_.disabledCode = position;
  if (!enable) {
    focus_.commandedCode = position;
    // Maps a 10-bit code to a signed drive centred on 512: 512 gives 0, 1023 gives 1022, and 0
    // gives -1024, clamped to -1023. In standby nothing is driven, though the commanded code is
    // already updated.
    if (powerState != kPowerStandby) FocusDrive(ClampDrive(2 * position - 1024));
  }
  return 0;
}

void CAutoFocusAD5842::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* cfg,
                                                        bool towardInfinity) {
  // The base fills the structure first, so the zero below stands whatever it wrote there.
  CAutoFocusAD5844::SoftwareSlewRateControlConfigGet(cfg, towardInfinity);
  cfg->stepControl = 0;
}

// --- Ringing ------------------------------------------------------------------------------------

int CAutoFocusAD5842::ARCOnOff(bool on) {
  // Outside the active state nothing is staged or sent, and the call still returns 0.
  if (powerState != kPowerActive) return 0;
  (void)Stage(row_.ringRegister, on ? focus_.ringValue : 0);
  return static_cast<int>(Send());
}

uint16_t CAutoFocusAD5842::ActuatorWord() {
  // The bits above the low five select the type: 0x20 to 0x3F give 884 and 0x40 to 0x5F give 900.
  // Any other id is logged and yields 0, the same word that switches ringing control off.
  switch (ois_.focusActuatorId >> 5) {
    case 1:
      return 884;
    case 2:
      return 900;
    default:
      VRN_ERROR("%s: Invalid Actuator\n", NameGet());
      return 0;
  }
}

// --- Stabiliser ---------------------------------------------------------------------------------

int CAutoFocusAD5842::OisCalibrationDataSet(const sOisCalData* data) {
  // A null record returns 1 and leaves the state untouched. Everything after the copy reads ois_,
  // so the copy has to come first.
  if (data == nullptr) return 1;
  std::memcpy(&ois_, data, sizeof ois_);
  micronsToBScaled_ = {ois_.micronsToB[0], ois_.micronsToB[1]};
  RecomputeStabiliserMatrices();
  if ((ois_.flags & ad584x::ois_flags::kNewCalculation) == 0) {
    // The old calculation's cross-coupling factors: coil codes of the other axis per Hall count.
    const float hx = static_cast<float>(ois_.hToMicrons[0]) / 256.0f;
    const float hy = static_cast<float>(ois_.hToMicrons[1]) / 256.0f;
    // The indices cross on purpose: factor 0 corrects the X Hall reading for the Y coil's drive in
    // OisGetPosition. With micronsToB[1] = 512 and hx = 1 it is 256 / 512 = 0.5.
    oldFactors_ = {ad584x::QuotientOrZero(ad584x::QuotientOrZero(256.0f, ois_.micronsToB[1]), hx),
                   ad584x::QuotientOrZero(ad584x::QuotientOrZero(256.0f, ois_.micronsToB[0]), hy)};
  }
  const auto& p = ois_.hardStop;
  std::copy(std::begin(p), std::end(p), rawLimits_.begin());
  // Caps each stop at 53760 in magnitude, then moves it inward by 8960. Entries 0 and 2 are upper
  // ends, 1 and 3 lower: 60000 becomes 44800, and -30000 becomes -21040.
  innerLimits_ = {std::min(p[0], 53760) - 8960, std::max(p[1], -53760) + 8960,
                  std::min(p[2], 53760) - 8960, std::max(p[3], -53760) + 8960};
  actuatorWord_ = ActuatorWord();
  focus_.ringValue = actuatorWord_;
  updateAFDACLimits();
  (void)Reset();
  // Only the standby result reaches the caller; the reset's is discarded.
  const int result = OisStandby();
  CalculateOisNeutralPosition();
  // The option bit belongs to the aps_ record, so that record must be loaded before this call for
  // its choice to count.
  if ((aps_.apsCalibrationOption & 0x01) == 0) APSInteractionEMCoefficientReconstruct();
  return result;
}

int CAutoFocusAD5842::OisGetPosition(int* x, int* y, bool read) {
  short wx = 0, wy = 0;
  const int result = OisGetRawSensorMeasurement(&wx, &wy, read, nullptr, nullptr);
  const float kx = static_cast<float>(ois_.hToMicrons[0]),
              ky = static_cast<float>(ois_.hToMicrons[1]);
  const float em[2] = {static_cast<float>(ois_.emCoupling[0]),
                       static_cast<float>(ois_.emCoupling[1])};
  const float neutral[2] = {static_cast<float>(ois_.neutralHallPosition[0]),
                            static_cast<float>(ois_.neutralHallPosition[1])};
  const float thx = ois_.radiansFromXtoH[0], thy = ois_.radiansFromXtoH[1];
  float px, py;
  if ((ois_.flags & ad584x::ois_flags::kNewCalculation) != 0) {
    // Removes the coil's own leak (Q16 coupling) and the Q8 neutral from the reading: 500 counts
    // with coupling 32768, drive 100 and neutral 25600 leave 500 - 50 - 100 = 350. The old
    // calculation takes the neutral in whole counts.
    const float cx = wx - em[0] * oisRaw_[0] / 65536.0f - neutral[0] / 256.0f;
    const float cy = wy - em[1] * oisRaw_[1] / 65536.0f - neutral[1] / 256.0f;
    // Each Hall axis contributes along its own angle, so the axes need not be perpendicular.
    px = kx / 256.0f * std::cos(thx) * cx + ky / 256.0f * std::cos(thy) * cy;
    py = kx / 256.0f * std::sin(thx) * cx + ky / 256.0f * std::sin(thy) * cy;
  } else {
    // The other axis's coil drive leaks into each Hall reading through the coupling's remainder.
    const auto remainder = [](float coupling) {
      // A coupling of 64000 is 250 and leaves 6; 65536 leaves nothing to correct.
      return static_cast<float>(base::SaturateCast<int32_t>(256.0f - coupling / 256.0f));
    };
    const float cx = ad584x::QuotientOrZero(
        (wx - oldFactors_[0] * oisRaw_[1] * remainder(em[0]) - neutral[0]) * kx, em[0] / 256.0f);
    const float cy = ad584x::QuotientOrZero(
        (wy + oldFactors_[1] * oisRaw_[0] * remainder(em[1]) - neutral[1]) * ky, em[1] / 256.0f);
    px = std::cos(thx) * cx + std::cos(thy) * cy;
    py = std::sin(thx) * cx + std::sin(thy) * cy;
  }
  if (x != nullptr) *x = LimitPosition(px);
  if (y != nullptr) *y = LimitPosition(py);
  return result;
}

int CAutoFocusAD5842::OisMoveToPosition(int x, int y, int* lastX, int* lastY) {
  const float tbx = ois_.radiansFromXtoB[0], tby = ois_.radiansFromXtoB[1];
  const float mx = micronsToBScaled_[0], my = micronsToBScaled_[1];
  // The determinant for splitting the target along the two coil directions; it is zero when they
  // are parallel, where no split exists.
  const float k = 256.0f * std::sin(tbx - tby);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const ad584x::StabiliserDrive drive = ad584x::LimitDrive(
      base::SaturateCast<int32_t>(
          ad584x::QuotientOrZero((std::cos(tby) * fy - std::sin(tby) * fx) * mx, k) / 256.0f),
      base::SaturateCast<int32_t>(
          ad584x::QuotientOrZero((std::sin(tbx) * fx - std::cos(tbx) * fy) * my, k) / 256.0f),
      tilvarBoost, tilvarDriveLimit);
  OisSetRawActuatorValue(drive.x, drive.y);
  // Works back from the limited drive, so the position reported is the one the drive stands for,
  // not the one requested. With perpendicular coils at 0 and 90 degrees and mx = 32768, x = 1000
  // needs drive 500; limited to 400, it reports 800.
  const float ux = ad584x::QuotientOrZero(drive.x, mx), uy = ad584x::QuotientOrZero(drive.y, my);
  oisLastDriveValue_ = {
      base::SaturateCast<int32_t>((std::cos(tbx) * ux + std::cos(tby) * uy) * 65536.0f),
      base::SaturateCast<int32_t>((std::sin(tbx) * ux + std::sin(tby) * uy) * 65536.0f)};
  if (lastX != nullptr) *lastX = oisLastDriveValue_[0];
  if (lastY != nullptr) *lastY = oisLastDriveValue_[1];
  return 0;
}
