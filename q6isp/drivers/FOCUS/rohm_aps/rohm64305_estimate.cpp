// The ROHM64305's lens-position estimate. The raw reading is the half-difference of the two
// sensors; from it come off the stabiliser's magnetic interaction, the coil's own field near the
// current code, the end-stop offset, the UT coupling and the temperature drift, and a cubic turns
// what is left into micrometres. The coil's resistance, and so its temperature, is measured once
// in a thousand reads (or on every forced one).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::focus;

namespace {

constexpr uint32_t kCoilReadEvery = 999;  // reads without a coil measurement
constexpr double kAdcFullScaleV = 1.2;
constexpr double kAdcCodes = 4095.0;
constexpr double kCoilGain = 3.0;                  // sense amplifier
constexpr double kSenseResistor = 1.9138;          // kΩ
constexpr double kTemperatureCoefficient = 0.004;  // copper, per °C
constexpr float kQ8 = 256.0F;

// The high byte comes first and the word is signed: 0xFF, 0x38 is -200.
int16_t BigEndianWord(const uint8_t* bytes) {
  return static_cast<int16_t>(uint16_t{bytes[0]} << 8 | bytes[1]);
}

int32_t Scaled(float value) { return base::SaturateCast<int32_t>(value * 256.0F); }

}  // namespace

void CAutoFocusROHM64305::CoilRead(int* coil) {
  coilReadCounter = 0;
  uint8_t bytes[2] = {0, 0};
  (void)ReadRegister(*focusBusController, rohm_aps::kAddress, rohm_aps::reg::kCoil, 1, bytes, 2);
  const double r = BigEndianWord(bytes);
  const float v = std::fabs(static_cast<float>(r * kAdcFullScaleV / kAdcCodes));
  const auto rs = static_cast<float>(double{v} * kCoilGain / kSenseResistor * 1000.0 * 65536.0);
  coilResistance = base::SaturateCast<int32_t>(rs);
  if (coil != nullptr) *coil = coilResistance;

  // The measured resistance has 16 fraction bits and the record's references 8, hence the factors
  // of 256. A resistance 8 % above the reference means 0.08 / 0.004 = 20 °C above the reference
  // temperature. If either reference is below 1, the temperature is reported as 0, which also
  // avoids dividing by zero.
  const int32_t r0 = calibration.coilReferenceResistance;
  const int32_t t0 = calibration.coilReferenceTemp;
  if (r0 >= 1 && t0 >= 1) {
    const double reference = r0 * 256.0;
    const double relative = (double{rs} - reference) / reference;
    coilTemperature =
        base::SaturateCast<int32_t>(relative / kTemperatureCoefficient * 65536.0 + t0 * 256.0);
  } else {
    coilTemperature = 0;
  }
}

void CAutoFocusROHM64305::ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool force) {
  // The test is inclusive, so after a measurement 1000 unforced calls pass and the next one
  // measures again. The coil output is written only on a measurement; otherwise the caller's value
  // stands.
  if (coilReadCounter <= kCoilReadEvery && !force) {
    ++coilReadCounter;
  } else {
    CoilRead(coil);
    // An unforced call decodes whatever rawSensor holds, which is what lets SetAPSRaw feed
    // calibration readings to the estimator.
    if (force) {
      (void)ReadRegister(*focusBusController, rohm_aps::kSensorAddress, 0, 0, rawSensor,
                         rohm_aps::kFrameLength);
    }
  }
  if (a != nullptr) *a = BigEndianWord(&rawSensor[0]);
  if (b != nullptr) *b = BigEndianWord(&rawSensor[2]);
}

void CAutoFocusROHM64305::ApsGetCoilTemp(int* resistance, int* temperatureOut) {
  if (resistance != nullptr) *resistance = coilResistance;
  if (temperatureOut != nullptr) *temperatureOut = coilTemperature;
}

// Stores the words in the sensor's own byte order, because ApsGetRawSensorMeasurement decodes them
// from the same buffer as a real frame.
void CAutoFocusROHM64305::SetAPSRaw(short a, short b, float t) {
  rawSensor[0] = static_cast<uint8_t>(static_cast<uint16_t>(a) >> 8);
  rawSensor[1] = static_cast<uint8_t>(a);
  rawSensor[2] = static_cast<uint8_t>(static_cast<uint16_t>(b) >> 8);
  rawSensor[3] = static_cast<uint8_t>(b);
  TemperatureSet(t);
}

float CAutoFocusROHM64305::CouplingGain(float d, bool strict) const {
  const float kp = calibration.Bz_emCoupling_p_Delta;
  const float kn = calibration.Bz_emCoupling_n_Delta;
  const float low = couplingWindow[0];
  const float high = couplingWindow[1];
  if (strict ? d < low : d <= low) return kn;
  if (strict ? d > high : d >= high) return kp;
  const auto t = static_cast<float>((double{d} - low) / (double{high} - low));
  const float k = t * kp + (1 - t) * kn;
  // Either gain may be the larger, and std::clamp needs its bounds in order.
  return std::clamp(k, std::min(kn, kp), std::max(kn, kp));
}

float CAutoFocusROHM64305::ApsBzCorrection(float code) {
  return (code - 1024.0F) * CouplingGain(code, true);
}

float CAutoFocusROHM64305::APSDeltaGetOisInterOffset(float x, float y) {
  const q6isp::sApsOisInteraction& s = calibration.oisInterWide;
  float c[5] = {s.ois_inter_c1, s.ois_inter_c2, s.ois_inter_c3, s.ois_inter_c4, s.ois_inter_c5};
  constexpr uint8_t kInterpolate = 1 << 2;
  if ((calibration.apsCalibrationOption & kInterpolate) != 0) {
    const float t = OisInterOffsetGet();
    const float m[5] = {s.ois_inter_c1_M, s.ois_inter_c2_M, s.ois_inter_c3_M, s.ois_inter_c4_M,
                        s.ois_inter_c5_M};
    // Moves from the first coefficient set toward the _M set: 10 and 20 with t = 0.25 give 12.5.
    for (int i = 0; i < 5; ++i) c[i] = c[i] + t * (m[i] - c[i]);
  }
  const float coupling =
      s.ois_inter_b1 * static_cast<float>(b1) + s.ois_inter_b2 * static_cast<float>(b2);
  metaOisCoupling = Scaled(coupling);
  return c[0] * x + c[1] * x * x + c[2] * y + c[3] * x * y + c[4] * y * y + coupling;
}

float CAutoFocusROHM64305::APSGetOisInterOffset(sApsTilvarCalData first, sApsTilvarCalData second,
                                                float x, float y, float, float) {
  const float t = OisInterOffsetGet();
  const uint8_t option = calibration.apsCalibrationOption;
  double e[8] = {};
  for (int i = 0; i < 5; ++i) {
    const int16_t a = first.position[i];
    e[i + 1] = a;
    // Here the whole option byte is compared, not a single bit; for other values the second table
    // is ignored.
    if (option == 0xFD || option == 0xF8) {
      const float blended = t * static_cast<float>(second.position[i] - a) + static_cast<float>(a);
      e[i + 1] = base::SaturateCast<int16_t>(blended);
    }
  }
  e[6] = first.drive[0];
  e[7] = first.drive[1];
  // The table holds integers: the terms linear in x and y have 8 fraction bits, the rest 15. An
  // entry of 512 with x = 2 contributes 4.
  constexpr double k8 = 1.0 / 256.0;
  constexpr double k15 = 1.0 / 32768.0;
  const double xd = x;
  const double yd = y;
  const double result = k15 * e[5] * yd * yd + k15 * e[6] * b1 + k15 * e[7] * b2 + k8 * e[1] * xd +
                        k15 * e[2] * xd * xd + k8 * e[3] * yd + k15 * e[4] * xd * yd;
  return static_cast<float>(result);
}

void CAutoFocusROHM64305::APSSetB1B2(short first, short second) {
  b1 = first;
  b2 = second;
}

void CAutoFocusROHM64305::SetOisNeutralPosition(float x, float y) {
  oisNeutral[0] = x;
  oisNeutral[1] = y;
}

// Every calibration step and live read goes through here. It subtracts the disturbances from the
// half-difference to get h, uses a first position to refine the temperature drift, and converts
// the refined h2 to the position. It also leaves the values that APSInternalDataGet and the
// recalibration read afterwards.
void CAutoFocusROHM64305::APSDeltaGetPosition(int* z, int oisX, int oisY, float u, bool force,
                                              bool) {
  const sApsCalData& c = calibration;
  int prediction = 0;
  GetOLTargetPosition(static_cast<short>(lastWrittenDAC), &prediction, currentGravity);
  olPrediction = olPredictionCopy = prediction;
  olZEstimate = static_cast<uint32_t>(prediction);

  short a = 0;
  short b = 0;
  int coil = coilResistance;
  ApsGetRawSensorMeasurement(&a, &b, &coil, force);

  // The stabiliser's position arrives in 1/256 units and its polynomial expects whole ones.
  const float ois = oisInteractionEnabled != 0
                        ? APSDeltaGetOisInterOffset(static_cast<float>(oisX) / kQ8,
                                                    static_cast<float>(oisY) / kQ8)
                        : 0.0F;
  float bz = 0;
  float ut = 0;
  const float d = lastWrittenDAC;
  if (couplingEnabled != 0) {
    // The term vanishes at zero current, code 1024, and changes sign on either side of it.
    bz = CouplingGain(d, false) * (d - 1024.0F);
    ut = c.UT_AF_emCOupling_Delta * u;
  }
  const float dT = temperature - c.ApsInitialTemp_Delta;
  const float h = (static_cast<float>(a) - static_cast<float>(b)) * 0.5F - ois - bz -
                  endStopOffset - ut - c.beta_Delta * dT - c.beta2_Delta * dT * dT;

  const closed_loop::Cubic<float> sensor{c.APS_Delta_C0, c.APS_Delta_C1, c.APS_Delta_C2,
                                         c.APS_Delta_C3};
  // This first position only feeds the drift polynomial below. Holding it between the end stops
  // keeps the fifth-degree terms from growing outside the lens travel; a zero top stop disables
  // both bounds.
  float z1 = sensor(h);
  if (c.aps_topEndStop_zPos != 0) {
    z1 = std::min(std::max(z1, float{c.aps_bottomEndStop_zPos}), float{c.aps_topEndStop_zPos});
  }
  const float z2 = z1 * z1;
  const float p = c.APS_Delta_A1 * z1 + c.APS_Delta_A2 * z2 + c.APS_Delta_A3 * z2 * z1 +
                  c.APS_Delta_A4 * z2 * z2 + c.APS_Delta_A5 * z2 * z2 * z1;
  const float h2 = h - c.rho_Delta * dT * p;
  // zOffsetEst goes into apsDeltaState alone; the position and the linear estimate come from h2
  // and do not move with it.
  const float h3 = h2 - zOffsetEst;

  const closed_loop::Cubic<double> precise{c.APS_Delta_C0, c.APS_Delta_C1, c.APS_Delta_C2,
                                           c.APS_Delta_C3};
  const int32_t position = base::SaturateCast<int32_t>(precise(h2) * 256.0);
  apsZ = static_cast<uint32_t>(position);
  if (z != nullptr) *z = position;
  const closed_loop::Quadratic<double> quadratic{c.APS_Delta_C0, c.APS_Delta_C1, c.APS_Delta_C2};
  apsDeltaState = static_cast<uint32_t>(base::SaturateCast<int32_t>(quadratic(h3) * 256.0));
  const double linear = (double{c.APS_Lin_C0} + double{c.APS_Lin_C1} * h2) * 256.0;
  linearZ = static_cast<uint32_t>(base::SaturateCast<int32_t>(linear));
  linearZCopy = static_cast<int32_t>(linearZ);

  metaOis = Scaled(ois);
  metaBz = Scaled(bz);
  metaUt = Scaled(ut);
  metaH = Scaled(h);
  metaZOffset = Scaled(zOffsetEst * c.APS_Lin_C1);
  apsDeltaOffset = static_cast<int16_t>(lastWrittenDAC);
  // SetRecalibratedApsRawOffsetValue takes this value after both of its estimates.
  correctedSensor = h2;
}

// Turns a position offset into sensor units through the linear slope, which must not be zero: 5 µm
// at 0.25 µm per unit is 20.
void CAutoFocusROHM64305::ApsSetZOffsetEst(float value) {
  zOffsetEst = value / calibration.APS_Lin_C1;
  CLogger::Print("%s zOffsetEst = %f\n", "ApsSetZOffsetEst", static_cast<double>(zOffsetEst));
}

// Converts end-stop offsets back to µm: a gets the whole offset, c its change since the last kept
// recalibration, and b is zero.
void CAutoFocusROHM64305::ApsGetZOffsetEstBesc(float* a, float* b, float* c) const {
  const float lin = calibration.APS_Lin_C1;
  if (b != nullptr) *b = 0;
  if (a != nullptr) *a = endStopOffset * lin;
  if (c != nullptr) *c = (endStopOffset - keptEndStopOffset) * lin;
}

void CAutoFocusROHM64305::ApsGetZOffsetEst(float* a, float* b, float* c) const {
  ApsGetZOffsetEstBesc(a, b, c);
}

void CAutoFocusROHM64305::APSInternalDataGet(CAutoFocusApsMetaDataSample* sample) const {
  if (sample == nullptr) return;
  int32_t* w = sample->word;
  // Words 6 and 7 are not written and keep the caller's contents. Words 2 and 3 date from the last
  // optics calls, so they may belong to an older position than the others.
  w[0] = metaOis;
  w[1] = metaOisCoupling;
  w[2] = objectDistance;
  w[3] = opticalFocusPosition;
  w[4] = linearZCopy;
  w[5] = olPredictionCopy;
  w[8] = metaH;
  w[9] = 0;
  w[10] = metaZOffset;
  w[11] = 0;
  w[12] = metaBz;
  w[13] = metaUt;
}
