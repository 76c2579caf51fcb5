// The AD5840 and AD5841 stabiliser: the measurement frame (two Hall samples and, about once in a
// thousand reads, the temperature), the position that the calibration's linear model gives for
// them, and the coil drives for a target. The repeated path (trigger, position, move) allocates
// nothing and computes in single precision except where the models name double.
//
// Positions are Q8 µm, limited to ±128000 (500 µm); coil drives are signed 11-bit codes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"
#include "q6isp/drivers/FOCUS/ad5840/ad5840_variant.h"
#include "q6isp/drivers/FOCUS/ad5840/wire/ad5840.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";

using q6isp::focus::AD5840Calibration;
namespace frame = ad5840::frame;
namespace drive_frame = ad5840::drive_frame;

constexpr int32_t kShortFrames = 1000;  ///< Short reads between two with the temperature.
constexpr int32_t kPositionLimit = 128000;
constexpr int kDriveLimit = 1023;
constexpr int kUnboostedLimit = 682;  ///< The AD5841 without boost.
constexpr int kSaturatedDrive = 1022;
constexpr int kSaturatedUnboosted = 681;
constexpr int32_t kInnerTravelLimit = 23040;  ///< 90 µm.
// Fraction steps of the current trackers: a tracker holds eight times a coil code, and
// OisGetMeanTilvarCurrent shifts the factor out again.
constexpr int kTrackerScale = 8;
constexpr double kMilliampsPerCount = 0.0977;

/// A 12-bit two's-complement sample.
int16_t Signed12(unsigned value) {
  // The left shift puts bit 11 in the sign bit of the 16-bit value, and the arithmetic right shift
  // copies it down: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes -1.
  return static_cast<int16_t>(static_cast<int16_t>(value << 4) >> 4);
}

int32_t LimitPosition(float value) {
  if (value >= static_cast<float>(kPositionLimit)) return kPositionLimit;
  if (value <= static_cast<float>(-kPositionLimit)) return -kPositionLimit;
  return base::SaturateCast<int32_t>(value);
}

/// Q8 µm a Hall count, tX × 256 / eX in double precision; an axis without coupling gives 0, as
/// the integer terms beside it do.
float HallScale(int64_t hToMicrons, int64_t emCoupling) {
  if (emCoupling == 0) return 0;
  // Both factors carry 8 fraction bits, which cancel in the quotient, so the 256 is what makes the
  // result Q8. With hToMicrons 128 (0.5 µm) and emCoupling 256 (1.0) a count is worth 128, or 0.5
  // µm. The product is formed in 64 bits, where a 32-bit factor cannot overflow it.
  return static_cast<float>(static_cast<double>(hToMicrons * 256) /
                            static_cast<double>(emCoupling));
}

// Output pointers may be null; a caller passes null for a value it does not want.
template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}
}  // namespace

using namespace q6isp::focus;

void CAutoFocusAD5840Family::ApsContextSet(void* context) {
  asyncSemaphore = reinterpret_cast<intptr_t>(context);
}

// Starts a read into the member buffer, which has to outlive this call. The frame length is
// recorded before the read starts, because a later OisGetRawSensorMeasurement with `read` false
// uses it to decide whether the buffer holds a new temperature.
int CAutoFocusAD5840Family::OisTriggerPositionRead() {
  if (readCounter < kShortFrames) {
    ++readCounter;
    frameLength = frame::kShortLength;
  } else {
    readCounter = 0;
    frameLength = frame::kLength;
  }
  return static_cast<int>(ReadAsync(*focusBusController, ad5840::kStreamPort, measurement,
                                    frameLength, reinterpret_cast<void*>(asyncSemaphore)));
}

int16_t CAutoFocusAD5840Family::TemperatureOf(uint16_t raw) const {
  // Each chip has its own linear fit. On the AD5841 a raw 2128 gives (2128 - 1948) / 7.2 = 25 °C.
  const double celsius = is5841() ? (int{raw} - 1948) / 7.2 : (raw - 1953.76) / 7.1917;
  return base::SaturateCast<int16_t>(static_cast<float>(celsius));
}

// With `read` set this fetches a full frame and waits for it; otherwise it decodes what the last
// trigger left in the buffer. The buffer is decoded whatever the read returned, so the result has
// to be checked before the samples are used.
int CAutoFocusAD5840Family::OisGetRawSensorMeasurement(short* hallX, short* hallY, bool read,
                                                       short*, short*) {
  const int32_t counter = readCounter;
  // The counter is shared with the trigger, so a trigger and a decode together advance it by two.
  // From 0, 500 such pairs reach 1000 and the next trigger asks for the long frame. The decode
  // after it leaves 1, so the following pass reaches 1000 in a trigger and returns to 0 here,
  // without a long frame. That makes one temperature in 1001 pairs. A blocking read carries the
  // temperature itself and restarts the count.
  readCounter = counter < kShortFrames && !read ? counter + 1 : 0;
  uint32_t result = 0;
  if (read) {
    result =
        ReadRegister(*focusBusController, ad5840::kStreamPort, 0, 0, measurement, frame::kLength);
    frameLength = frame::kLength;
  }
  // Two 12-bit samples share three bytes, with the middle byte split between them. The bytes 12 3F
  // FE (hex) give X = 0x123 = 291 and Y = 0xFFE = -2.
  Put<short>(hallX, Signed12(unsigned{measurement[0]} << 4 | measurement[1] >> 4));
  Put<short>(hallY, Signed12((measurement[1] & 0xFu) << 8 | measurement[2]));
  // Only a 5-byte frame carries a temperature: a short read leaves those bytes as they were.
  if (frameLength == frame::kLength) {
    const auto raw =
        static_cast<uint16_t>(frame::kTemperatureHigh.in(measurement[3]) << 8 | measurement[4]);
    oisLastTemperature = TemperatureOf(raw);
  }
  return static_cast<int>(result);
}

int CAutoFocusAD5840Family::OisTemperatureGet(unsigned short* temperature) {
  // The register holds the raw value as the frame does, in the low 12 bits; when it cannot be
  // read, the last temperature taken (from a frame or from here) stands.
  uint8_t bytes[2] = {};
  if (ReadRegister(*focusBusController, ad5840::kRegisterPort, variant.temperatureRegister, 1,
                   bytes, 2) == 0) {
    const auto raw = static_cast<uint16_t>(frame::kTemperatureHigh.in(bytes[0]) << 8 | bytes[1]);
    oisLastTemperature = base::SaturateCast<int16_t>(static_cast<float>((raw - 1953.76) / 7.1917));
  }
  // A temperature below zero passes through the unsigned output as its two's complement: -5
  // arrives as 65531, and the caller has to convert it back to a signed 16-bit value.
  Put<unsigned short>(temperature, static_cast<uint16_t>(oisLastTemperature));
  return 0;
}

// Takes the coils' own effect out of the Hall samples, subtracts the neutral reading, scales to Q8
// µm and turns the two Hall axes into X and Y. The effect is worked out from the codes in
// `rawActuator`, in 64-bit integers whose divisions drop the fraction.
void CAutoFocusAD5840Family::PositionAD5840(int16_t aX, int16_t aY, float& x, float& y) const {
  const AD5840Calibration& c = calibration;
  const int64_t rX = rawActuator[0], rY = rawActuator[1];
  const int64_t mX = c.micronsToB[0], mY = c.micronsToB[1];
  const int64_t eX = c.emCoupling[0], eY = c.emCoupling[1];
  const int64_t tX = c.hToMicrons[0], tY = c.hToMicrons[1];
  int64_t cX = 0, cY = 0;
  if ((c.flags & AD5840Calibration::kHallAxesSwapped) == 0) {
    // The drive as a displacement in whole µm: code 100 at micronsToB 1280 (5 codes per µm) gives
    // 25600 / 1280 = 20. A coupling of 256 cancels the correction. With emCoupling 192 and
    // hToMicrons 128, cX is -64 × 20 = -1280, or -10 counts, so 10 is added to the X sample.
    const int64_t dX = base::DivideOrZero(rX * 256, mX);
    const int64_t dY = base::DivideOrZero(rY * 256, mY);
    cX = (eX - 256) * dX;
    cY = dY * (256 - eY);
  } else {
    // With the Hall axes swapped, each sensor is corrected by the other coil's drive, and the
    // signs of the two corrections change places as well.
    const int64_t dX = base::DivideOrZero(rY * 256, mY);
    const int64_t dY = base::DivideOrZero(rX * 256, mX);
    cX = dX * (256 - eX);
    cY = (eY - 256) * dY;
  }
  const int64_t wX = aX - base::DivideOrZero(cX, tX);
  const int64_t wY = aY - base::DivideOrZero(cY, tY);
  const auto pX = HallScale(tX, eX) * static_cast<float>(wX - c.neutralHallPosition[0]);
  const auto pY = HallScale(tY, eY) * static_cast<float>(wY - c.neutralHallPosition[1]);
  const float hx = c.radiansFromXtoH[0], hy = c.radiansFromXtoH[1];
  // Each Hall axis has its own measured angle, so the two directions need not be at right angles.
  // This adds two vectors and is not a plain rotation by one angle.
  x = std::cos(hx) * pX + std::cos(hy) * pY;
  y = std::sin(hx) * pX + std::sin(hy) * pY;
}

void CAutoFocusAD5840Family::PositionOld(int16_t aX, int16_t aY, float& x, float& y) const {
  const AD5840Calibration& c = calibration;
  const auto rX = static_cast<float>(rawActuator[0]);
  const auto rY = static_cast<float>(rawActuator[1]);
  // The coupling has 16 fraction bits here; dividing by 256 brings it to 8 before it is taken from
  // one. A coupling of 49152 (0.75) gives 256 - 192 = 64.
  const int32_t uX =
      base::SaturateCast<int32_t>(256.0F - static_cast<float>(c.emCoupling[0]) / 256);
  const int32_t uY =
      base::SaturateCast<int32_t>(256.0F - static_cast<float>(c.emCoupling[1]) / 256);
  const float nX = static_cast<float>(c.neutralHallPosition[0]);
  const float nY = static_cast<float>(c.neutralHallPosition[1]);
  // Each sample is corrected by the opposite coil's drive, subtracted for X and added for Y. The
  // factors in `old` must already match the calibration in force.
  const float pX = ((static_cast<float>(aX) - old.cX * rY * static_cast<float>(uX)) - nX) * old.gX;
  const float pY = old.gY * ((static_cast<float>(aY) + old.cY * rX * static_cast<float>(uY)) - nY);
  const float hx = c.radiansFromXtoH[0], hy = c.radiansFromXtoH[1];
  x = std::cos(hx) * pX + std::cos(hy) * pY;
  y = std::sin(hx) * pX + std::sin(hy) * pY;
}

void CAutoFocusAD5840Family::PositionNew(int16_t aX, int16_t aY, float& x, float& y) const {
  const AD5840Calibration& c = calibration;
  const double rX = rawActuator[0], rY = rawActuator[1];
  // Rounds an intermediate to single precision and carries on in double. Dropping the rounding
  // would change the low bits of the position.
  const auto bracket = [](double value) { return static_cast<double>(static_cast<float>(value)); };
  // Coupling is in Hall counts per code of the other coil. With emCoupling[0] 16384 (0.25), a Y
  // drive of 200, a neutral of 5120 (20 counts) and a sample of 150, pX is 150 - 50 - 20 = 80. At
  // hToMicrons[0] 32768 (0.5 µm) that is 80 × 128 = 10240, or 40 µm.
  const double pX =
      bracket(bracket(aX - c.emCoupling[0] / 65536.0 * rY) - c.neutralHallPosition[0] / 256.0);
  const double pY =
      bracket(bracket(aY - c.emCoupling[1] / 65536.0 * rX) - c.neutralHallPosition[1] / 256.0);
  const double sX = c.hToMicrons[0] / 256.0, sY = c.hToMicrons[1] / 256.0;
  const double hx = c.radiansFromXtoH[0], hy = c.radiansFromXtoH[1];
  x = static_cast<float>(sX * std::cos(hx) * pX + sY * std::cos(hy) * pY);
  y = static_cast<float>(sX * std::sin(hx) * pX + sY * std::sin(hy) * pY);
}

// The models use the drive in `rawActuator` at the time of this call, so setting a new drive
// between the trigger and this call changes the position computed from the same samples.
int CAutoFocusAD5840Family::OisGetPosition(int* x, int* y, bool read) {
  short hallX = 0, hallY = 0;
  const int result = OisGetRawSensorMeasurement(&hallX, &hallY, read, nullptr, nullptr);
  float px = 0, py = 0;
  if (!is5841()) {
    PositionAD5840(hallX, hallY, px, py);
  } else if ((calibration.flags & AD5840Calibration::kUsingNewCalculation) == 0) {
    PositionOld(hallX, hallY, px, py);
  } else {
    PositionNew(hallX, hallY, px, py);
  }
  Put(x, LimitPosition(px));
  Put(y, LimitPosition(py));
  return result;
}

// Solves for the two coil codes whose combined push gives the target. It is the inverse of
// PositionOfDrive when `k` is 256 × sin(tx - ty), and `k` must not be zero. With tx at 90°, ty at
// 0 and so k = 256, a y of 2560 (10 µm) at 1280 (5 codes per µm) gives bX = 50.
void CAutoFocusAD5840Family::DriveFromTarget(float x, float y, float& bX, float& bY) const {
  const float m0 = is5841() ? micronsToBScaled[0] : calibration.micronsToB[0].get();
  const float m1 = is5841() ? micronsToBScaled[1] : calibration.micronsToB[1].get();
  const float tx = calibration.radiansFromXtoB[0], ty = calibration.radiansFromXtoB[1];
  bX = (std::cos(ty) * y - std::sin(ty) * x) * m0 / k / 256;
  bY = (std::sin(tx) * x - std::cos(tx) * y) * m1 / k / 256;
}

// Adds the two coils' pushes along their own directions. The factor 65536 is one 256 for the
// fraction bits of micronsToB and one for the Q8 result. Both scales must be non-zero, and they
// must be the ones DriveFromTarget uses or the two stop being inverses.
void CAutoFocusAD5840Family::PositionOfDrive(float bX, float bY, float& x, float& y) const {
  const float m0 = is5841() ? micronsToBScaled[0] : calibration.micronsToB[0].get();
  const float m1 = is5841() ? micronsToBScaled[1] : calibration.micronsToB[1].get();
  const float tx = calibration.radiansFromXtoB[0], ty = calibration.radiansFromXtoB[1];
  x = (std::cos(tx) * bX / m0 + std::cos(ty) * bY / m1) * 65536;
  y = (std::sin(tx) * bX / m0 + std::sin(ty) * bY / m1) * 65536;
}

int CAutoFocusAD5840Family::OisMoveToPosition(int x, int y, int* driveX, int* driveY) {
  float fx = 0, fy = 0;
  DriveFromTarget(static_cast<float>(x), static_cast<float>(y), fx, fy);
  const int limit = is5841() && boost == 0 ? kUnboostedLimit : kDriveLimit;
  // Limiting the coils one by one can change the direction of the push: (2000, 500) becomes (1023,
  // 500) with boost on.
  int bX = std::clamp(base::SaturateCast<int>(fx), -limit, limit);
  int bY = std::clamp(base::SaturateCast<int>(fy), -limit, limit);
  const int sum = std::abs(bX) + std::abs(bY);
  // The focus and the stabiliser share a current budget, which on the AD5840 SendBiDir updates
  // with the focus code. Both coils shrink by one factor, keeping their ratio: (1000, 1000)
  // against a budget of 1862 becomes (931, 931).
  if (sum > driveLimit) {
    const float f = static_cast<float>(driveLimit) / static_cast<float>(sum);
    bX = base::SaturateCast<int>(f * static_cast<float>(bX));
    bY = base::SaturateCast<int>(f * static_cast<float>(bY));
  }
  // A move gives no status of its own: the drive's result is the raw setter's to give.
  (void)OisSetRawActuatorValue(static_cast<short>(bX), static_cast<short>(bY));
  float px = 0, py = 0;
  PositionOfDrive(static_cast<float>(bX), static_cast<float>(bY), px, py);
  // This is the position the limited codes stand for, in Q8 µm, which differs from the target
  // whenever a limit applied.
  lastDrive[0] = base::SaturateCast<int32_t>(px);
  lastDrive[1] = base::SaturateCast<int32_t>(py);
  Put(driveX, lastDrive[0]);
  Put(driveY, lastDrive[1]);
  return 0;
}

// Moves a target to one the coils and the travel allow, without driving anything. The AD5841
// leaves the target as it is.
int CAutoFocusAD5840Family::OisPositionConstrained(int& x, int& y) {
  if (is5841()) return 0;
  float bX = 0, bY = 0;
  DriveFromTarget(static_cast<float>(x), static_cast<float>(y), bX, bY);
  bool scaled = false;
  const auto scale = [&](float factor) {
    bX *= factor;
    bY *= factor;
    scaled = true;
  };
  // Both coils are scaled together, so the direction holds, unlike the separate limits in
  // OisMoveToPosition. The tests run in sequence on the already reduced values: (2046, 1500)
  // becomes (1023, 750), which passes the second.
  if (std::abs(bX) > kDriveLimit) scale(kDriveLimit / std::abs(bX));
  if (std::abs(bY) > kDriveLimit) scale(kDriveLimit / std::abs(bY));
  const float sum = std::abs(bX) + std::abs(bY);
  if (sum > static_cast<float>(driveLimit)) scale(static_cast<float>(driveLimit) / sum);
  // A target within the drive limits skips the trip through PositionOfDrive and so picks up no
  // rounding.
  if (scaled) {
    float px = 0, py = 0;
    PositionOfDrive(bX, bY, px, py);
    x = base::SaturateCast<int>(px);
    y = base::SaturateCast<int>(py);
  }
  x = std::max(travelLimits.minusX, std::min(x, travelLimits.plusX));
  y = std::max(travelLimits.minusY, std::min(y, travelLimits.plusY));
  return 0;
}

int CAutoFocusAD5840Family::OisSetRawActuatorValue(short x, short y) {
  // Recorded before the revision check, so the position models and the saturation test see the
  // requested codes even when no frame is queued. The trigger and the trackers below run in that
  // case too.
  rawActuator[0] = x;
  rawActuator[1] = y;
  const bool unsupported = is5841() ? chipRevision == 0 : chipRevision < 2;
  if (unsupported) {
    CLogger::Print(kDeprecated);
  } else {
    // Keeps the low 11 bits in two's complement: -2 becomes 0x7FE, sent as high bits 7 and low
    // byte 0xFE. The codes are not limited here, so callers must stay within -1024 to 1023.
    const auto bits = [](short value) { return static_cast<uint16_t>(value) & 0x7FFu; };
    driveFrame[0] = static_cast<uint8_t>(drive_frame::kMode.of(driveFrameMode & 3u) |
                                         drive_frame::kHighX.of(bits(x) >> 8) |
                                         drive_frame::kHighY.of(bits(y) >> 8));
    driveFrame[1] = static_cast<uint8_t>(bits(x) & 0xFF);
    driveFrame[2] = static_cast<uint8_t>(bits(y) & 0xFF);
    (void)EnqueueBytes(*focusBusController, ad5840::kStreamPort, driveFrame, drive_frame::kLength);
  }
  const uint32_t result = TriggerStaged();
  for (int axis = 0; axis < 2; ++axis) {
    // Each tracker moves one step a call toward eight times the coil's magnitude, which smooths
    // the current over many moves: from rest, a steady code of 100 takes 800 calls to reach. Once
    // there it alternates between the target and one below. The largest target, 8 × 1024, fits 16
    // bits.
    const int target = kTrackerScale * std::abs(int{rawActuator[axis]});
    if (currentTracker[axis] < target) {
      ++currentTracker[axis];
    } else if (currentTracker[axis] >= 1) {
      --currentTracker[axis];
    }
  }
  return static_cast<int>(result);
}

void CAutoFocusAD5840Family::OisGetLastDriveValue(int* x, int* y) {
  Put(x, static_cast<int>(lastDrive[0]));
  Put(y, static_cast<int>(lastDrive[1]));
}

void CAutoFocusAD5840Family::OisGetRawActuatorValue(short* x, short* y) {
  Put<short>(x, rawActuator[0]);
  Put<short>(y, rawActuator[1]);
}

bool CAutoFocusAD5840Family::OisGetActuatorIsSaturated() {
  const int ax = std::abs(int{rawActuator[0]});
  const int ay = std::abs(int{rawActuator[1]});
  // The thresholds sit one below the limits of OisMoveToPosition, so a coil held at 1023, or at
  // 682 without boost, counts as saturated.
  if (ax > kSaturatedDrive || ay > kSaturatedDrive || ax + ay >= driveLimit) return true;
  return is5841() && boost == 0 && (ax > kSaturatedUnboosted || ay > kSaturatedUnboosted);
}

int CAutoFocusAD5840Family::OisGetMeanTilvarCurrent() {
  // The shift removes the tracker scale, leaving the two coils' smoothed codes added together.
  // Trackers of 4000 each (code 500) give 1000, or 97 mA once the fraction is dropped.
  const int sum = (int{currentTracker[0]} + int{currentTracker[1]}) >> 3;
  return static_cast<int>(sum * kMilliampsPerCount);
}

int CAutoFocusAD5840Family::OisStandby() {
  (void)OisSetRawActuatorValue(0, 0);
  // A zero drive alone would let the trackers fall by one step a call; clearing them makes the
  // reported current zero at once.
  currentTracker[0] = currentTracker[1] = 0;
  return 0;
}

void CAutoFocusAD5840Family::OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY,
                                                bool inner, bool unlimited) {
  // Works on a copy, so the 90 µm cap does not reach the stored limits. `inner` has no effect on
  // the AD5840, and `unlimited` matters just for the inner limits. The cap narrows and never
  // widens: a plusX of 30000 becomes 23040, a minusX of -20000 stays.
  TravelLimits limits = travelLimits;
  if (is5841() && inner) {
    limits = innerTravelLimits;
    if (!unlimited) {
      limits.plusX = std::min(limits.plusX, kInnerTravelLimit);
      limits.plusY = std::min(limits.plusY, kInnerTravelLimit);
      limits.minusX = std::max(limits.minusX, -kInnerTravelLimit);
      limits.minusY = std::max(limits.minusY, -kInnerTravelLimit);
    }
  }
  Put(plusX, static_cast<int>(limits.plusX));
  Put(minusX, static_cast<int>(limits.minusX));
  Put(plusY, static_cast<int>(limits.plusY));
  Put(minusY, static_cast<int>(limits.minusY));
}
