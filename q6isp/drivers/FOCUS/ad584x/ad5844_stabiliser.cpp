// The AD5844's stabiliser: the calibration and the matrices derived from it, Hall samples into a
// position (with the coil's and the focus coil's fields taken out, and the optional quadratic
// gain model), targets into drive codes open or closed loop, the drive write with its current
// trackers, and the stabiliser position's pull on the focus position sensor.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {
// Converts Hall samples into a stabiliser position and position targets into coil codes, using the
// matrices held by stabiliser_. oisRaw_ ties the two directions together: the moves record the
// coil drive there, and the open-loop position reading subtracts the field of that drive.
// OisCalibrationDataSet has to come first, since both directions read ois_ and the matrices. Moves
// end in OisDacWrite, which skips unchanged codes and steps the current trackers. The focus drive
// also disturbs the Hall reading, and the stabiliser position in turn disturbs the focus sensor;
// both effects are modelled here.
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad584x/ad5844_stabiliser";
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";

// 500 µm with 8 fraction bits.
constexpr int32_t kPositionLimit = 128000;
constexpr int32_t kClosedLoopCode = 1023;
// 150/1024 mA per code, slightly different from the focus coil's scale below, so the two are not
// interchangeable.
constexpr float kMaPerStabiliserCode = 0.146484375f;
constexpr float kMaPerFocusCode = 0.14655593f;
constexpr uint8_t kGradientX = 0x45, kGradientY = 0x46;

/// The module ids of the wide and the tele stabiliser-interaction sets.
constexpr uint8_t kWideInteraction[] = {13, 23, 25, 35, 44, 49, 57, 88};
constexpr uint8_t kTeleInteraction[] = {14, 24, 26, 36, 54, 60, 63};

template <size_t N>
bool In(const uint8_t (&ids)[N], uint8_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// NaN becomes 0, and the bounds are tested before the cast because converting an out-of-range
// float to an integer is undefined.
int32_t LimitPosition(float value) {
  if (value != value) return 0;
  if (value < -static_cast<float>(kPositionLimit)) return -kPositionLimit;
  if (value >= static_cast<float>(kPositionLimit)) return kPositionLimit;
  return static_cast<int32_t>(value);
}

int16_t ClampCode(float value, int32_t limit) {
  return static_cast<int16_t>(std::clamp(base::SaturateCast<int32_t>(value), -limit, limit));
}

// Reads the low 11 bits as two's complement: 0x3FF is 1023 and 0x7FF is -1.
int32_t SignExtend11(int16_t code) {
  const int32_t v = code & 0x7FF;
  return (v & 0x400) != 0 ? v - 0x800 : v;
}

}  // namespace

using namespace q6isp::focus;

// --- Calibration --------------------------------------------------------------------------------

void CAutoFocusAD5844::RecomputeStabiliserMatrices() {
  // Takes the drive scale from micronsToBScaled_, not from the raw record, so whoever changes that
  // scale has to call this again.
  ad584x::StabiliserCalibration calibration;
  for (size_t axis = 0; axis < 2; ++axis) {
    calibration.hToMicrons[axis] = ois_.hToMicrons[axis];
    calibration.emCoupling[axis] = ois_.emCoupling[axis];
    calibration.neutralHallPosition[axis] = ois_.neutralHallPosition[axis];
    calibration.micronsToB[axis] = micronsToBScaled_[axis];
    calibration.radiansFromXtoH[axis] = ois_.radiansFromXtoH[axis];
    calibration.radiansFromXtoB[axis] = ois_.radiansFromXtoB[axis];
  }
  stabiliser_.Set(calibration);
}

// A null record returns 1 and changes nothing. Otherwise the order matters: record, scale,
// matrices, then the values derived from them.
int CAutoFocusAD5844::OisCalibrationDataSet(const sOisCalData* data) {
  if (data == nullptr) return 1;
  static_assert(sizeof(ois_) == sizeof(sOisCalData));
  std::memcpy(&ois_, data, sizeof ois_);
  // Has to precede the matrix computation, which reads it.
  micronsToBScaled_ = {ois_.micronsToB[0], ois_.micronsToB[1]};
  RecomputeStabiliserMatrices();
  // The gain models (the quadratic one, the AD5843's nonlinear one) start from these.
  nominalHall_ = stabiliser_.hall();
  nominalDrive_ = stabiliser_.drive();
  const auto& p =
      (ois_.flags & ad584x::ois_flags::kContactStops) != 0 ? ois_.contactHardStop : ois_.hardStop;
  std::copy(std::begin(p), std::end(p), rawLimits_.begin());
  if ((ois_.flags & ad584x::ois_flags::kContactStops) != 0) {
    // Widened to 64 bits so that a large margin in µm can't overflow when it gains 8 fraction
    // bits.
    const int32_t m = base::SaturateCast<int32_t>(int64_t{ois_.contactMargin} * 256);
    // Contact stops are pulled in by the calibrated margin and capped at 175 µm: a stop of 40000
    // with a 10 µm margin gives 37440.
    innerLimits_ = {std::min(p[0] - m, 44800), std::max(p[1] + m, -44800),
                    std::min(p[2] - m, 44800), std::max(p[3] + m, -44800)};
  } else {
    // Plain stops are first capped at 210 µm, then pulled in by 35 µm: 50000 gives 41040 and 60000
    // gives 44800, the same outer bound as above.
    innerLimits_ = {std::min(p[0], 53760) - 8960, std::max(p[1], -53760) + 8960,
                    std::min(p[2], 53760) - 8960, std::max(p[3], -53760) + 8960};
  }
  if (row_.innerLoop) OisCalibrationInnerLoopDataSet();
  // Bits 3..2 and 1..0 of the mode byte: 0x09 gives 2 and 1.
  spinHigh_ = static_cast<uint8_t>((ois_.tlr_Hall_Spin_Mode >> 2) & 3);
  spinLow_ = static_cast<uint8_t>(ois_.tlr_Hall_Spin_Mode & 3);
  (void)Reset();
  // The standby result is the one the caller gets; the reset's is dropped.
  const int result = OisStandby();
  CalculateOisNeutralPosition();
  return result;
}

// The position that a Hall reading of zero stands for, in µm: the negated neutral reading goes
// through the Hall matrix and is limited to ±500 µm.
void CAutoFocusAD5844::CalculateOisNeutralPosition() {
  const float nx = -static_cast<float>(ois_.neutralHallPosition[0]) / 256.0f;
  const float ny = -static_cast<float>(ois_.neutralHallPosition[1]) / 256.0f;
  const auto& h = stabiliser_.hall();
  oisNeutral_ = {
      static_cast<float>(std::clamp(h[0][0] * nx + h[0][1] * ny, -128000.0f, 128000.0f)) / 256,
      static_cast<float>(std::clamp(h[1][0] * nx + h[1][1] * ny, -128000.0f, 128000.0f)) / 256};
}

void CAutoFocusAD5844::OisCalibrationDataGet(sOisCalData* out) {
  if (out != nullptr) std::memcpy(out, &ois_, sizeof ois_);
}

// --- Position -----------------------------------------------------------------------------------

int CAutoFocusAD5844::OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                                 short* aps2) {
  oisLastTemperature = static_cast<int16_t>(base::SaturateCast<int32_t>(temperature));
  // With read false, the bytes already in frame_ are decoded, as after OisTriggerPositionRead.
  // Decoding also runs when the read fails, so only the return value tells whether the samples are
  // new.
  const uint32_t result = read ? ReadFrame() : 0;
  const ad584x::FrameSamples samples = ad584x::DecodeFrame({frame_.data(), row_.frameLength});
  // The swap comes before the signs, so signHx belongs to the output axis and not to the sensor
  // channel.
  const int16_t x = HallSwapped() ? samples.hallB : samples.hallA;
  const int16_t y = HallSwapped() ? samples.hallA : samples.hallB;
  if (wx != nullptr) *wx = static_cast<short>(x * ois_.signHx[0]);
  if (wy != nullptr) *wy = static_cast<short>(y * ois_.signHx[1]);
  // The focus samples are delivered only when both pointers are given.
  if (aps1 != nullptr && aps2 != nullptr) {
    *aps1 = samples.aps1;
    *aps2 = samples.aps2;
  }
  return static_cast<int>(result);
}

// Starts a read into frame_ and signals i2cEventSemaphore, or the driver's own semaphore when that
// is 0. Wait for the signal before calling OisGetPosition with read false.
int CAutoFocusAD5844::OisTriggerPositionRead() {
  return static_cast<int>(busController->ReadAsync(
      frameAddress_, nullptr, 0, frame_.data(), row_.frameLength,
      i2cEventSemaphore != 0 ? i2cEventSemaphore : asyncSemaphore_, kDefaultTimeout));
}

ad584x::StabiliserPosition CAutoFocusAD5844::HallToPosition(float px, float py) const {
  const auto& h = stabiliser_.hall();
  return {LimitPosition(h[0][0] * px + h[0][1] * py), LimitPosition(h[1][0] * px + h[1][1] * py)};
}

// Removes the coil's own field, the focus coil's field and the neutral reading in turn, then
// applies the Hall matrix and the gain model.
int CAutoFocusAD5844::OisGetPosition(int* x, int* y, bool read) {
  short wx = 0, wy = 0;
  const int result = OisGetRawSensorMeasurement(&wx, &wy, read, nullptr, nullptr);
  float cx, cy;
  if (innerLoopClosed) {
    // With the inner loop closed, the reading is brought back to Hall counts by dividing by the
    // scaling, which must not be 0. The factors swap along with the channels.
    const float sx = HallSwapped() ? ois_.hToBScaling[1] : ois_.hToBScaling[0];
    const float sy = HallSwapped() ? ois_.hToBScaling[0] : ois_.hToBScaling[1];
    cx = wx / sx;
    cy = wy / sy;
  } else {
    // The coupling has 16 fraction bits: 32768 is half a count per code, so a drive of 200 takes
    // off 100 counts.
    cx = wx - static_cast<float>(ois_.emCoupling[0]) * oisRaw_[0] / 65536.0f;
    cy = wy - static_cast<float>(ois_.emCoupling[1]) * oisRaw_[1] / 65536.0f;
  }
  float ax = 0.0f, ay = 0.0f;
  OISGetAFInterOffset(&ax, &ay);
  // Kept with 8 fraction bits for OisInternalDataGet.
  focusInteraction_ = {base::SaturateCast<int32_t>(ax * 256.0f),
                       base::SaturateCast<int32_t>(ay * 256.0f)};
  const float px = cx - ax - static_cast<float>(ois_.neutralHallPosition[0]) / 256.0f;
  const float py = cy - ay - static_cast<float>(ois_.neutralHallPosition[1]) / 256.0f;
  const ad584x::StabiliserPosition position = GainModelPosition(HallToPosition(px, py), px, py);
  const float fudge = ois_.calFudgeFactor;
  // The position handed out includes the fudge factor; this copy has it divided out, so the factor
  // must not be 0.
  positionWoFudge_ = {base::SaturateCast<int32_t>(position.x / fudge),
                      base::SaturateCast<int32_t>(position.y / fudge)};
  if (x != nullptr) *x = position.x;
  if (y != nullptr) *y = position.y;
  return result;
}

// The matrices depend on the position and the position on the matrices, so this takes two passes:
// the first estimate sets the Hall matrix, the second position is computed with it, and both
// matrices are then set for that position. They stay in stabiliser_, so later moves and the next
// reading start from them.
ad584x::StabiliserPosition CAutoFocusAD5844::GainModelPosition(ad584x::StabiliserPosition first,
                                                               float px, float py) {
  if ((ois_.flags & ad584x::ois_flags::kQuadraticGain) == 0) return first;
  const float f = ois_.calFudgeFactor;
  QuadraticGainUpdate(first.x / 256.0f / f, first.y / 256.0f / f, false);
  const ad584x::StabiliserPosition second = HallToPosition(px, py);
  QuadraticGainUpdate(second.x / 256.0f / f, second.y / 256.0f / f, true);
  return second;
}

/// The quadratic gain model's matrices at (u, v) µm without fudge: H always, B when asked.
void CAutoFocusAD5844::QuadraticGainUpdate(float u, float v, bool withDrive) {
  // Starts from the nominal matrix each time, so corrections never pile up. With a linear term of
  // 0.01 and no square term, u = 50 adds 0.5.
  ad584x::Matrix2 h = nominalHall_;
  h[0][0] += ois_.tlr_H0_quad_x[0] * u + ois_.tlr_H0_quad_x[1] * u * u;
  h[0][1] += ois_.tlr_H1_quad_x[0] * u + ois_.tlr_H1_quad_x[1] * u * u;
  h[1][0] += ois_.tlr_H0_quad_y[0] * v + ois_.tlr_H0_quad_y[1] * v * v;
  h[1][1] += ois_.tlr_H1_quad_y[0] * v + ois_.tlr_H1_quad_y[1] * v * v;
  // Without withDrive, the present drive matrix is handed back unchanged.
  ad584x::Matrix2 b = stabiliser_.drive();
  if (withDrive) {
    // Only the cross terms are corrected; the diagonal stays nominal.
    b = nominalDrive_;
    b[1][0] += ois_.tlr_B1_quad_y[0] * v + ois_.tlr_B1_quad_y[1] * v * v;
    b[0][1] += ois_.tlr_B2_quad_x[0] * u + ois_.tlr_B2_quad_x[1] * u * u;
  }
  stabiliser_.SetMatrices(h, b);
}

// The focus coil's field in Hall counts: a per-axis coefficient times the last focus drive.
// Coefficient n holds up to the lower limit, p from the upper one, with a blend between. For
// limits ±400, n = 0.02 and p = 0.04, a drive of 200 gives 0.035 and so 7 counts.
void CAutoFocusAD5844::OISGetAFInterOffset(float* x, float* y) {
  const float a = focus_.lastDrive;
  const float lo = focus_.effectiveLimits[0];
  const float hi = focus_.effectiveLimits[1];
  float coefficient[2];
  for (size_t axis = 0; axis < 2; ++axis) {
    const float n = ois_.tlr_BzH_emCoupling_n[axis];
    const float p = ois_.tlr_BzH_emCoupling_p[axis];
    if (a <= lo) {
      coefficient[axis] = n;
    } else if (a >= hi) {
      coefficient[axis] = p;
    } else {
      // The divisor can't be 0 here: with equal limits, one of the two branches above has already
      // taken the drive. The clamp keeps rounding from leaving the range between n and p.
      const double t = (static_cast<double>(a) - lo) / (static_cast<double>(hi) - lo);
      coefficient[axis] =
          std::clamp(static_cast<float>(p * t + n * (1.0 - t)), std::min(n, p), std::max(n, p));
    }
  }
  if (x != nullptr) *x = coefficient[0] * a;
  if (y != nullptr) *y = coefficient[1] * a;
}

// --- Moves and drive ----------------------------------------------------------------------------

int CAutoFocusAD5844::OisMoveToPosition(int x, int y, int* lastX, int* lastY) {
  // Open loop sends coil drives; closed loop sends position targets that the chip regulates to.
  // Either way oisRaw_ ends up holding coil drives, which the position reading and the trackers
  // rely on.
  const auto& c = stabiliser_.inverseDrive();
  const auto& b = stabiliser_.drive();
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  if (!innerLoopClosed) {
    const ad584x::StabiliserDrive drive =
        stabiliser_.OpenLoopDrive(x, y, tilvarBoost, tilvarDriveLimit);
    OisSetRawActuatorValue(drive.x, drive.y);
  } else {
    float tx = fx, ty = fy;
    const auto& i = loopWords_.inverse;
    if ((ois_.flags & ad584x::ois_flags::kDecoupleTargets) != 0) {
      // The target becomes the equivalent coil drive, then passes through the inverse loop matrix;
      // 256 restores the position's fraction bits.
      const float ex = c[0][0] * fx + c[0][1] * fy;
      const float ey = c[1][0] * fx + c[1][1] * fy;
      tx = 256.0f * (i[0] * ex + i[1] * ey);
      ty = 256.0f * (i[2] * ex + i[3] * ey);
    }
    const float mx = micronsToBScaled_[0];
    const float my = micronsToBScaled_[1];
    // Target and scale have 8 fraction bits each: 25600 (100 µm) at 1024 (4 codes per µm) gives
    // 400.
    const int16_t codeX = ClampCode(tx * mx / 65536.0f, kClosedLoopCode);
    const int16_t codeY = ClampCode(ty * my / 65536.0f, kClosedLoopCode);
    // Copied first, because a successful OisDacWrite overwrites oisLastCodes_.
    const std::array<int16_t, 2> before = oisLastCodes_;
    if (OisDacWrite(codeX, codeY, false) != 0) {
      VRN_ERROR("%s: %s: Dac write failed!\n", NameGet(), "OisMoveToPosition");
      return 1;
    }
    if (before != std::array<int16_t, 2>{codeX, codeY}) {
      // No coil drive was commanded in this mode, so one is inferred from the limited codes: 400
      // at a scale of 1024 goes back to 25600, which the inverse matrices turn into drives. A zero
      // scale gives 0.
      const float gx = ad584x::QuotientOrZero(codeX * 65536.0f, mx);
      const float gy = ad584x::QuotientOrZero(codeY * 65536.0f, my);
      const auto& f = loopWords_.f;
      if ((ois_.flags & ad584x::ois_flags::kDecoupleTargets) != 0) {
        oisRaw_ = {
            static_cast<int16_t>(base::SaturateCast<int32_t>((f[0] * gx + f[1] * gy) / 256)),
            static_cast<int16_t>(base::SaturateCast<int32_t>((f[2] * gx + f[3] * gy) / 256))};
      } else {
        oisRaw_ = {static_cast<int16_t>(base::SaturateCast<int32_t>(c[0][0] * gx + c[0][1] * gy)),
                   static_cast<int16_t>(base::SaturateCast<int32_t>(c[1][0] * gx + c[1][1] * gy))};
      }
    }
  }
  // The position equivalent of the recorded drive, so limiting shows up in what the caller gets
  // back.
  oisLastDriveValue_ = {base::SaturateCast<int32_t>(b[0][0] * oisRaw_[0] + b[0][1] * oisRaw_[1]),
                        base::SaturateCast<int32_t>(b[1][0] * oisRaw_[0] + b[1][1] * oisRaw_[1])};
  if (lastX != nullptr) *lastX = oisLastDriveValue_[0];
  if (lastY != nullptr) *lastY = oisLastDriveValue_[1];
  return 0;
}

// Takes coil drives in both modes. With the inner loop closed they are first turned into a
// position by the drive matrix and then into a target code, since the chip expects a target.
int CAutoFocusAD5844::OisSetRawActuatorValue(short x, short y) {
  int16_t codeX = x, codeY = y;
  if (innerLoopClosed) {
    const auto& b = stabiliser_.drive();
    const int32_t px = base::SaturateCast<int32_t>(b[0][0] * x + b[0][1] * y);
    const int32_t py = base::SaturateCast<int32_t>(b[1][0] * x + b[1][1] * y);
    codeX = static_cast<int16_t>(
        base::SaturateCast<int32_t>(static_cast<float>(px) * micronsToBScaled_[0] / 65536.0f));
    codeY = static_cast<int16_t>(
        base::SaturateCast<int32_t>(static_cast<float>(py) * micronsToBScaled_[1] / 65536.0f));
  }
  const uint32_t result = OisDacWrite(codeX, codeY, false);
  if (result != 0) {
    VRN_ERROR("%s: %s: Dac write failed!\n", NameGet(), "OisSetRawActuatorValue");
    return static_cast<int>(result);
  }
  // Recorded only after a successful write, as the caller's drives and not the converted codes.
  oisRaw_ = {x, y};
  return 0;
}

uint32_t CAutoFocusAD5844::OisDacWrite(int16_t codeX, int16_t codeY, bool force) {
  uint32_t result = 0;
  // Unchanged codes are not sent again unless force or forceOisDacWrite asks for it.
  const bool unchanged = oisLastCodes_ == std::array<int16_t, 2>{codeX, codeY};
  if (chipRevision == 0) {
    CLogger::Print(kDeprecated);
  } else if (forceOisDacWrite || force || !unchanged) {
    uint32_t staged;
    if (innerLoopEnabled && !innerLoopClosed) {
      // One 32-bit word sets both axes: the mode from bit 11 and X in the upper half, Y in the
      // lower. Mode 1 with X = -1 and Y = 5 is 0x0FFF0005. Masking to 11 bits keeps a negative
      // code out of the mode bits.
      const uint32_t word = (((codeX & 0x7FFu) | (uint32_t{oisPwmMode} << 11)) << 16) |
                            (static_cast<uint32_t>(codeY) & 0x7FF);
      staged = EnqueueRegister(*busController, registerAddress_, ad584x::reg::kStabiliserDriveX, 1,
                               word, 4);
    } else {
      const std::array<uint8_t, 3> bytes = ad584x::EncodeFastFrame(oisPwmMode, codeX, codeY);
      // The frame's three bytes go out as a 24-bit word, first byte highest.
      const uint32_t word = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
      staged = EnqueueRegister(*busController, frameAddress_, 0, 0, word, 3);
    }
    if (staged != 0) {
      VRN_ERROR("%s: %s: I2C enqueue fail, dac1 %u dac2 %u PWMMode %u ILen %u ILcl %u", NameGet(),
                "OisDacWrite", unsigned(codeX), unsigned(codeY), unsigned{oisPwmMode},
                unsigned{innerLoopEnabled}, unsigned{innerLoopClosed});
      return staged;
    }
    result = Send();
    if (result != 0) {
      const double ms = static_cast<double>(IspTimeCodeGet()) / IspTimestampFrequency() * 1000.0;
      CLogger::Print(
          "%s: %s [%.2f ms]: I2C trigger fail! INNER %s, %8.8d, %8.8d, x msb:0x%03x, y "
          "msb:0x%03x\n",
          NameGet(), "OisDacWrite", ms, innerLoopClosed ? "CLOSE" : "OPEN",
          static_cast<int>(SignExtend11(codeX)), static_cast<int>(SignExtend11(codeY)),
          static_cast<unsigned>(codeX), static_cast<unsigned>(codeY));
      return result;
    }
    // Both updates wait for a successful send; after a failure the same codes still count as new
    // and are tried again.
    forceOisDacWrite = false;
    oisLastCodes_ = {codeX, codeY};
  }
  // Also runs when nothing was sent, so the trackers' pace follows the calls and not the writes.
  TrackCurrents();
  return 0;
}

// Each tracker follows eight times the drive's magnitude by one step per call, which smooths short
// peaks away: a drive of 100 takes 800 calls from zero. Once there, it alternates between 800 and
// 799; at zero drive it stays at 0.
void CAutoFocusAD5844::TrackCurrents() {
  for (size_t axis = 0; axis < 2; ++axis) {
    const int32_t target = 8 * std::abs(int32_t{oisRaw_[axis]});
    if (oisTrackers_[axis] < target) {
      ++oisTrackers_[axis];
    } else if (oisTrackers_[axis] >= 1) {
      --oisTrackers_[axis];
    }
  }
}

// Uses the three-byte frame whatever the inner loop's state, and sends unchanged codes too.
// oisRaw_ is set before the send and stays set if that fails, while oisLastCodes_ follows success
// alone.
int CAutoFocusAD5844::FastFrameDrive(short x, short y) {
  oisRaw_ = {x, y};
  uint32_t result = 0;
  if (chipRevision == 0) {
    CLogger::Print(kDeprecated);
  } else {
    const std::array<uint8_t, 3> bytes = ad584x::EncodeFastFrame(oisPwmMode, x, y);
    const uint32_t word = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
    (void)EnqueueRegister(*busController, frameAddress_, 0, 0, word, 3);
    result = Send();
  }
  if (result == 0) oisLastCodes_ = {x, y};
  TrackCurrents();
  return static_cast<int>(result);
}

int CAutoFocusAD5844::OisStandby() {
  // The trackers are cleared after this write, because the write itself steps them.
  OisSetRawActuatorValue(0, 0);
  oisTrackers_ = {};
  // The control register is zeroed only when focus is disabled as well, so a running focus keeps
  // its setting.
  if (!focus_.enabled) (void)Stage(ad584x::reg::kControl, 0);
  return static_cast<int>(Send());
}

// --- Small queries ------------------------------------------------------------------------------

bool CAutoFocusAD5844::OisGetActuatorIsSaturated() {
  const int32_t ax = std::abs(int32_t{oisRaw_[0]});
  const int32_t ay = std::abs(int32_t{oisRaw_[1]});
  // Either axis at full code counts as saturated, and so does the sum of both reaching the shared
  // limit. Without boost the bar per axis is lower: 800 is saturated only then, provided the sum
  // stays under the limit.
  if (ax > 1022 || ay > 1022 || ax + ay >= tilvarDriveLimit) return true;
  return !tilvarBoost && (ax > 783 || ay > 783);
}

int CAutoFocusAD5844::OisGetMeanTilvarCurrent() {
  // The shift takes out the trackers' factor of eight: 800 + 800 gives 200, which becomes 19 after
  // scaling and truncation.
  return static_cast<int32_t>(static_cast<float>((oisTrackers_[0] + oisTrackers_[1]) >> 3) *
                              0.0977f);
}

int CAutoFocusAD5844::OisGetCurrentValue(float* x, float* y) {
  *x = oisRaw_[0] * kMaPerStabiliserCode;
  *y = oisRaw_[1] * kMaPerStabiliserCode;
  return 1;
}

float CAutoFocusAD5844::GetAFCurrent(int) { return focus_.lastDrive * kMaPerFocusCode; }

void CAutoFocusAD5844::OisGetLastDriveValue(int* x, int* y) {
  *x = oisLastDriveValue_[0];
  *y = oisLastDriveValue_[1];
}

// As stored by the latest OisGetPosition; OisGetPositionWoFudge converts a position the caller
// supplies instead.
void CAutoFocusAD5844::OisGetLastPositionWoFudge(int* x, int* y) {
  *x = positionWoFudge_[0];
  *y = positionWoFudge_[1];
}

void CAutoFocusAD5844::OisGetPositionWoFudge(int x, int y, int* outX, int* outY) {
  *outX = base::SaturateCast<int32_t>(x / ois_.calFudgeFactor);
  *outY = base::SaturateCast<int32_t>(y / ois_.calFudgeFactor);
}

void CAutoFocusAD5844::OisGetRawActuatorValue(short* x, short* y) {
  *x = oisRaw_[0];
  *y = oisRaw_[1];
}

void CAutoFocusAD5844::TilvarBoostEnable(bool enable) { tilvarBoost = enable; }

void CAutoFocusAD5844::GetNeutralOisPosition(float* x, float* y) {
  *x = oisNeutral_[0];
  *y = oisNeutral_[1];
}

void CAutoFocusAD5844::OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY,
                                          bool inner, bool) {
  // The inner set has the safety margin taken off; the other holds the stops as calibrated. The
  // last argument has no effect.
  const auto& limits = inner ? innerLimits_ : rawLimits_;
  *plusX = limits[0];
  *minusX = limits[1];
  *plusY = limits[2];
  *minusY = limits[3];
}

void CAutoFocusAD5844::OisInternalDataGet(COisMetaDataSample* sample) const {
  const auto& h = stabiliser_.hall();
  const auto& b = stabiliser_.drive();
  // Matrices are reported column by column with 8 fraction bits; the focus interaction already has
  // them.
  const auto q8 = [](float v) { return base::SaturateCast<int32_t>(v * 256.0f); };
  *sample = {{focusInteraction_[0], focusInteraction_[1], q8(h[0][0]), q8(h[1][0]), q8(h[0][1]),
              q8(h[1][1]), q8(b[0][0]), q8(b[1][0]), q8(b[0][1]), q8(b[1][1])}};
}

// --- Stabiliser into the focus sensor -----------------------------------------------------------

float CAutoFocusAD5844::ApsDeltaGetOisPositionInterOffset(float x, float y, bool write) {
  const float n = static_cast<float>(aps_.dualHeightN) / 256.0f;
  const float m = static_cast<float>(aps_.dualHeightM) / 256.0f;
  const float z = static_cast<float>(estimate_.apsPosition()) / 256.0f;
  // 0 at height N and 1 at height M: for N = 50, M = 150 and a lens at 75 µm it is 0.25. It is not
  // limited, so heights outside that span extrapolate. The floor on the divisor covers equal
  // heights.
  interactionT_ = (z - n) / std::max(m - n, 1e-8f);
  // The five coefficients at height M of each set; the constant term takes no part.
  const auto sumM = [](const q6isp::sApsOisInteraction& s) {
    return s.ois_inter_c1_M + s.ois_inter_c2_M + s.ois_inter_c3_M + s.ois_inter_c4_M +
           s.ois_inter_c5_M;
  };
  // A zero sum returns before the stored interaction or the gradient words are touched.
  if (sumM(aps_.oisInterWide) + sumM(aps_.oisInterTele) == 0.0f) return 0.0f;
  std::array<float, 5> k{};
  // A module in neither list keeps all coefficients at 0, giving an offset of 0.
  const q6isp::sApsOisInteraction* set =
      In(kWideInteraction, aps_.cameraModule)   ? &aps_.oisInterWide
      : In(kTeleInteraction, aps_.cameraModule) ? &aps_.oisInterTele
                                                : nullptr;
  if (set != nullptr) {
    const float c[5] = {set->ois_inter_c1, set->ois_inter_c2, set->ois_inter_c3, set->ois_inter_c4,
                        set->ois_inter_c5};
    const float cm[5] = {set->ois_inter_c1_M, set->ois_inter_c2_M, set->ois_inter_c3_M,
                         set->ois_inter_c4_M, set->ois_inter_c5_M};
    // Linear between the two heights: 1 at N and 3 at M give 1.5 at 0.25.
    for (size_t i = 0; i < 5; ++i) k[i] = c[i] + interactionT_ * (cm[i] - c[i]);
  }
  const float offset = k[0] * x + k[1] * x * x + k[2] * y + k[3] * x * y + k[4] * y * y;
  stabiliserPositionInteraction_ = base::SaturateCast<int32_t>(offset * 256.0f);
  if (write) {
    const float gx = ad584x::QuotientOrZero(2 * k[0] + 2 * k[1] * x + k[3] * y,
                                            static_cast<float>(micronsToBScaled_[0]) / 256.0f);
    const float gy = ad584x::QuotientOrZero(2 * k[2] + k[3] * x + 2 * k[4] * y,
                                            static_cast<float>(micronsToBScaled_[1]) / 256.0f);
    // Gradient words have 11 fraction bits: 0.25 is 512.
    const int16_t wordX = static_cast<int16_t>(base::SaturateCast<int32_t>(gx * 2048.0f));
    const int16_t wordY = static_cast<int16_t>(base::SaturateCast<int32_t>(gy * 2048.0f));
    // loopWords_ remembers the last word staged, so an unchanged gradient is not staged again.
    if (wordX != loopWords_.gradient[0]) {
      (void)Stage(kGradientX, static_cast<uint16_t>(wordX));
      loopWords_.gradient[0] = wordX;
    }
    if (wordY != loopWords_.gradient[1]) {
      (void)Stage(kGradientY, static_cast<uint16_t>(wordY));
      loopWords_.gradient[1] = wordY;
    }
    (void)Send();
  }
  return offset;
}
