// The intrinsic calibration of stabiliser and focus position system (host command 53): the
// stabiliser walks a 3 × 3 pattern at two focus positions, and at each the temperature-corrected
// focus estimate is fitted as a quadratic surface in the stabiliser's position; the fits are
// brought to the focus device's two reference positions.
#include <cmath>
#include <cstring>
#include <new>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_frame.h"
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_matrices.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/LensCtrlDrv/aps_tilvar_cal";
// Failure bits that the calibration collects in the result's failureFlags. The second pass holds
// the lower of the two spread bits.
constexpr uint32_t kPass2Spread = 0x04;
constexpr uint32_t kPass1Spread = 0x08;
constexpr uint32_t kTemperatureFailed = 0x10;
constexpr uint32_t kShaken = 0x80;
constexpr uint32_t kHallSumFailed = 0x100;
constexpr int kPoints = 9;
// Each pattern coordinate is a multiple of 64 (21760 = 340 × 64, 15360 = 240 × 64), and so is each
// difference between two neighbours, so the integer step has no remainder and a ramp ends exactly
// on its point. A new pattern value has to keep this.
constexpr int kRampSteps = 64;
constexpr int kPointSamples = 16;

/// The stabiliser pattern, 1/256 µm.
constexpr int32_t kPattern[kPoints][2] = {
    {0, 0},      {21760, 0},       {15360, 15360}, {0, 21760},      {-15360, 15360},
    {-21760, 0}, {-15360, -15360}, {0, -21760},    {15360, -15360},
};

/// A point's means, µm: stabiliser x, y, the focus estimate z and the compensated position p.
struct PointMeans {
  double x, y, z, p;
};

struct Pass {
  PointMeans point[kPoints];
  float spread;
  double coefficient[6];  ///< 1, x, x², y, x·y, y².
};

/// The population standard deviation of the nine compensated positions.
float Spread(const Pass& pass) {
  // The squares are divided by nine, not eight. The means are already in µm, so the caller can
  // compare the result with its limit in µm directly.
  double mean = 0;
  for (const PointMeans& m : pass.point) mean += m.p;
  mean /= kPoints;
  double squares = 0;
  for (const PointMeans& m : pass.point) squares += (m.p - mean) * (m.p - mean);
  return std::sqrt(static_cast<float>(squares / kPoints));
}

// Fits z, the temperature-corrected estimate, over the measured x and y rather than the commanded
// pattern. The compensated position p takes no part here; it only serves Spread.
void Fit(Pass& pass, SurfaceFitWork& work) {
  double x[kPoints], y[kPoints], z[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    x[i] = pass.point[i].x;
    y[i] = pass.point[i].y;
    z[i] = pass.point[i].z;
  }
  QuadraticSurfaceFit(x, y, z, pass.coefficient, work);
}

}  // namespace

// The calibration fills a local record that is copied out in one piece at the end, so the host's
// buffer never holds a half-made result. Without a position sensor the buffer is left untouched.
void CLensCtrlDrv::ApsTlrIntrCalibration(sLCCmdChApsTlrIntrCalibrationP* cmd) {
  if (afDevice == nullptr || !afDevice->HasPositionSensor()) return;
  sLCApsTlrIntrCalibration result{};
  APSTIlvarCal(&result);
  if (cmd->result != nullptr) std::memcpy(cmd->result, &result, sizeof result);
}

/// Accepted with both drivers present; nothing of the record is kept.
void CLensCtrlDrv::ApsTlrIntrCalibrationSet(sLCCmdChApsTlrIntrCalibration*) {}

// Runs in four stages: power and temperature, the two measuring passes, the two fits, and the
// result with its failure bits. Each way out hands `powered` back to CalibrationPowerOff, so the
// supply is switched off only if this call switched it on.
void CLensCtrlDrv::APSTIlvarCal(sLCApsTlrIntrCalibration* result) {
  const bool powered = CalibrationPowerOn();
  const float temperature = CalibrationTemperatureAndSerial(result->moduleSerialNumber);
  q6isp::sApsCalData aps{};
  if (afDevice != nullptr) afDevice->APSCalibrationDataGet(&aps);
  if (CLensService::instance != nullptr) {
    CLensService::instance->SetApsRunMode(channel, kApsModeRawDrive);
  }
  // The position map g(z) = c0 + c1 z + c2 z².
  const double c0 = aps.positionPoly[0], c1 = aps.positionPoly[1], c2 = aps.positionPoly[2];
  // Brings a focus estimate to the scale of r1 and r2. It is applied to a fit's coefficient 0, the
  // estimate at stabiliser position 0, 0.
  const auto map = [&](double zValue) { return c0 + c1 * zValue + c2 * zValue * zValue; };

  // Zeroed because the spreads are reported and tested below even when nothing could be measured.
  Pass passes[2] = {};
  int16_t lastFocusHall[2] = {0, 0};
  double r1 = 0, r2 = 0;
  const bool measured = CalibrationCanMeasure();
  if (measured) {
    // Made before CalibrationEngage, so that a failed allocation leaves only the power to undo.
    if (fitBuffer == nullptr) {
      fitBuffer = new (std::nothrow) sSurfaceFitBuffer(NameAppend("TilvarFit"), this);
    }
    if (fitBuffer == nullptr) {
      VRN_ERROR("%s: %s no memory for the fit\n", NameGet(), "APSTIlvarCal");
      CalibrationPowerOff(powered);
      return;
    }
    CalibrationEngage();
    afDevice->ARCModeSet(3);
    oisDevice->TilvarBoostEnable(true);
    r1 = afDevice->ReferencePositionGet(0) / 256.0;
    r2 = afDevice->ReferencePositionGet(1) / 256.0;
    afDevice->ApsSetRawActuatorValue(0);
    int32_t applied[2];
    oisDevice->OisMoveToPosition(0, 0, &applied[0], &applied[1]);
    lens_calibration::Delay(10);

    int16_t dac = 0;
    /// One sample of this calibration: the stabiliser's uncorrected position, the focus
    /// system's compensated position p and its temperature-corrected estimate z.
    const auto sample = [&](bool wait, int32_t& x, int32_t& y, int& p, int& z, bool full) {
      if (wait) lens_calibration::Delay(1);
      int16_t hall[2];
      oisDevice->OisGetRawSensorMeasurement(&hall[0], &hall[1], true, &lastFocusHall[0],
                                            &lastFocusHall[1]);
      oisDevice->OisGetPosition(&x, &y, false);
      oisDevice->OisGetLastPositionWoFudge(&x, &y);
      int16_t drive[2];
      oisDevice->OisGetRawActuatorValue(&drive[0], &drive[1]);
      // The Hall readings, the temperature and the drive value must reach the focus device before
      // it is asked for a position. `dac` is captured by reference: 0 for the start sample, then
      // the value of the running pass.
      afDevice->SetAPSRaw(lastFocusHall[0], lastFocusHall[1], temperature);
      afDevice->ApsSetRawActuatorValueManual(dac);
      afDevice->APSDeltaGetPosition(&p, x, y, 0.0f, false, true);
      if (!full) return;
      // The position of this second evaluation, made for stabiliser position 0, 0, is dropped. It
      // puts an evaluation without stabiliser travel directly before the read of z.
      int unused = 0;
      afDevice->APSDeltaGetPosition(&unused, 0, 0, 0.0f, false, true);
      afDevice->APSDeltaGetTempCorrZ(&z);
    };
    int32_t x = 0, y = 0;
    int pStart = 0, z = 0;
    // Only pStart is used from this short sample: both passes take it as the position from which
    // their drive value is worked out.
    sample(false, x, y, pStart, z, false);

    int32_t previous[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      // The passes stand 5 % above the first reference and 5 % below the second: with r1 = 100 and
      // r2 = 300 they aim at 105 and 285. CouplingAtReferences later extends the fits to the
      // references themselves.
      const double reference = pass == 0 ? 1.05 * r1 : 0.95 * r2;
      afDevice->APSPositionToDAC(static_cast<int>(reference * 256), pStart, &dac);
      afDevice->ApsSetRawActuatorValue(dac);
      lens_calibration::Delay(40);
      for (int visit = 0; visit < kPoints; ++visit) {
        // The second pass walks the pattern backwards, so it starts at point 8, where the first
        // ended, and needs no long jump. Results are stored by point, not by visit, and so line up
        // between the passes.
        const int point = pass == 0 ? visit : kPoints - 1 - visit;
        const int32_t stepX = (kPattern[point][0] - previous[0]) / kRampSteps;
        const int32_t stepY = (kPattern[point][1] - previous[1]) / kRampSteps;
        int32_t at[2] = {previous[0], previous[1]};
        // The stabiliser is led to the point in 64 small moves 1 ms apart instead of one jump;
        // from the centre to 21760 each move is 340, about 1.3 µm.
        for (int k = 0; k < kRampSteps; ++k) {
          at[0] += stepX;
          at[1] += stepY;
          oisDevice->OisMoveToPosition(at[0], at[1], &applied[0], &applied[1]);
          lens_calibration::Delay(1);
        }
        previous[0] = kPattern[point][0];
        previous[1] = kPattern[point][1];
        PointMeans& means = passes[pass].point[point];
        means = {};
        for (int n = 0; n < kPointSamples; ++n) {
          int p = 0;
          sample(true, x, y, p, z, true);
          // Each sample adds its sixteenth, already scaled from 1/256 µm to µm, so the sums are
          // the means when the loop ends.
          means.x += x / 256.0 / kPointSamples;
          means.y += y / 256.0 / kPointSamples;
          means.z += z / 256.0 / kPointSamples;
          means.p += p / 256.0 / kPointSamples;
        }
        // Checked at points 0, 3 and 6. Each check covers the motion since the one before, so
        // points 7 and 8 of the first pass are covered when the second reaches point 6. A shake
        // replaces the whole record, serial number included, with the one flag.
        if (point % 3 == 0 && CalibrationShaken()) {
          *result = sLCApsTlrIntrCalibration{.failureFlags = kShaken};
          CalibrationPowerOff(powered);
          return;
        }
      }
      passes[pass].spread = Spread(passes[pass]);
    }
    // The fits need only the stored means, so the actuators are let go first.
    CalibrationRelease(false);
    Fit(passes[0], fitBuffer->work);
    Fit(passes[1], fitBuffer->work);
    // Equal reference positions give no normalised focus position: the passes' own
    // coefficients are kept, as for two passes at one focus position.
    const double span = r2 - r1;
    // The focus position of each pass on a scale where r1 is 0 and r2 is 1: with r1 = 100 and r2 =
    // 300, a pass measured at 105 gives 0.025 and one at 285 gives 0.925.
    const double u1 = span != 0 ? (map(passes[0].coefficient[0]) - r1) / span : 0;
    const double u2 = span != 0 ? (map(passes[1].coefficient[0]) - r1) / span : 0;
    CouplingAtReferences(passes[0].coefficient, passes[1].coefficient, u1, u2,
                         result->couplingAtRef1, result->couplingAtRef2);
  }
  result->reserved0 = 0;
  if (measured) {
    result->focusPosPass1 = static_cast<float>(map(passes[0].coefficient[0]) * 256);
    result->focusPosPass2 = static_cast<float>(map(passes[1].coefficient[0]) * 256);
  }
  result->apsSpreadPass1 = passes[0].spread * 256;
  result->apsSpreadPass2 = passes[1].spread * 256;
  uint32_t flags = 0;
  if (temperature < 0 || temperature > 65) flags |= kTemperatureFailed;
  // The spreads are compared in µm here, while the record holds them times 256.
  if (passes[0].spread > 10) flags |= kPass1Spread;
  if (passes[1].spread > 10) flags |= kPass2Spread;
  const bool negative = afDevice != nullptr && afDevice->SensorPolarityGet() != 0;
  // The last sample's two Hall values, the second negated for a non-zero polarity. Readings of
  // 6000 and 5000 add up to 11000 and set the flag; with the polarity set they give 1000 and pass.
  const int hallSum = lastFocusHall[0] + (negative ? -lastFocusHall[1] : lastFocusHall[1]);
  if (hallSum < -10001 || hallSum > 10001) flags |= kHallSumFailed;
  result->failureFlags |= flags;
  CalibrationPowerOff(powered);
}
