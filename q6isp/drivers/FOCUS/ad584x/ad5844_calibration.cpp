// The AD5844's focus model from the module calibration: the chip words, the neutral position and
// the re-expanded current cubic, the bottom-stop reading and its two faces, the gravity sag and
// drive span, the self-coupling limits, and the inner-loop scale, gain change and words.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"

namespace {

// Reciprocal of the 0.14655593 that `APSCalibrationDataSet` stores in `maPerCount` and
// `APSGainGet` multiplies by. The three literals describe one conversion and have to change
// together.
constexpr float kCountsPerMa = 6.8233333f;
bool In(std::span<const uint8_t> ids, uint8_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The option is inverted: a clear bit selects the reading with drive. With the AD5844 row's bit 0,
// options 0 and 2 return true and option 1 returns false.
bool CAutoFocusAD5844::StopReadingWithDrive() const {
  return (aps_.apsCalibrationOption & (1u << row_.stopDriveOptionBit)) == 0;
}

bool CAutoFocusAD5844::WideModule() const { return In(row_.wideModules, aps_.cameraModule); }
bool CAutoFocusAD5844::TeleModule() const { return In(row_.teleModules, aps_.cameraModule); }

// The result points into `aps_`, so its contents change with the next calibration. A module in
// neither list gives null, which callers test before use.
const q6isp::sApsOisInteraction* CAutoFocusAD5844::ModuleInteraction() const {
  if (WideModule()) return &aps_.oisInterWide;
  if (TeleModule()) return &aps_.oisInterTele;
  return nullptr;
}

ad584x::ApsDeltaModel CAutoFocusAD5844::DeltaModel() const {
  return ad584x::ApsDeltaModel::From(aps_);
}

// A module in neither list leaves both outputs as they were, so the caller must pass variables
// that already hold usable limits.
void CAutoFocusAD5844::UpdateBzLimits(float* lower, float* upper) const {
  if (WideModule()) {
    *lower = -448.0f;
    *upper = 896.0f;
  } else if (TeleModule()) {
    *lower = -448.0f;
    *upper = 960.0f;
  }
}

/// An estimate of an injected reading as the calibration steps take it.
void CAutoFocusAD5844::RunModelReading(int16_t a, float temperature, bool withStopDrive) {
  // The result stays in `estimate_` until the next reading, so callers fetch the position straight
  // after the call. With the stop drive, self-coupling is switched on and left on for the caller
  // to settle.
  SetAPSRaw(a, 0, temperature);
  if (withStopDrive) {
    focus_.selfCouplingOn = true;
    // The mean of the two recorded drives. The sum is formed in 32 bits so that two large 16-bit
    // drives cannot overflow before the division.
    ApsSetRawActuatorValueManual(
        static_cast<int16_t>((int32_t{aps_.bottomStopDrive0} + aps_.bottomStopDrive1) / 2));
  }
  APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, true);
}

void CAutoFocusAD5844::RunHalfSumReading(int16_t halfSum, float temperature, bool withStopDrive) {
  // Gives both channels the same magnitude, signed so that they reinforce each other: 300 becomes
  // 300 and 300 when the channels add, 300 and -300 otherwise. Negating -2048 gives 2048, which
  // the clamp brings back to 2047.
  const int32_t second = SensorChannelsAdd() ? halfSum : -int32_t{halfSum};
  SetAPSRaw(halfSum, static_cast<int16_t>(std::clamp(second, -2048, 2047)), temperature);
  if (withStopDrive) {
    focus_.selfCouplingOn = true;
    ApsSetRawActuatorValueManual(
        static_cast<int16_t>((int32_t{aps_.bottomStopDrive0} + aps_.bottomStopDrive1) / 2));
  }
  APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, true);
}

// Copies the record, then derives the focus state in a fixed order, because later steps read
// earlier results: neutral position, bottom-stop reading, gravity sag, drive span, stop faces,
// then the inner loop. A null record changes nothing.
void CAutoFocusAD5844::APSCalibrationDataSet(const sApsCalData* data) {
  if (data == nullptr) return;
  std::memcpy(&aps_, data, sizeof aps_);
  // The chip words a calibration gives replace the defaults.
  if (aps_.moduleIdD != 0) words_.afeGain = aps_.moduleIdD;
  // Zero means the record gives no word, and the one already held stays. `ResetRegisters` is where
  // these words are staged for the chip.
  if (aps_.moduleIdA != 0) words_.apsCurrentBias = aps_.moduleIdA;
  if (aps_.moduleIdB != 0) words_.afeOffset = aps_.moduleIdB;
  if (aps_.tilvarModuleId != 0) words_.oisBias = aps_.tilvarModuleId;
  focus_.eflTemperatureCoefficient = aps_.EFL_Model_Temp_COE;
  estimate_.SetModel(DeltaModel());
  // The model readings below must run without the live focus offsets, so these are set aside and
  // zeroed here, then put back once the last reading is done.
  const float savedOe = focus_.offsetEstimate, savedSecond = focus_.secondOffset;
  focus_.offsetEstimate = focus_.secondOffset = 0.0f;
  estimate_.SetOffsetEstimate(0.0f, focus_.useOffsetEstimate);
  APSGetFocusOffset();
  focus_.loopGain =
      row_.loopGainFromRecord && aps_.loopGainFlag != 0 ? float{aps_.loopGainValue} : 1.0f;
  // Two flags share one field: the low byte selects hybrid feedback and the bits above it gain
  // scheduling. 0x0100 therefore means scheduling without hybrid feedback.
  focus_.useHybrid = (aps_.useHybridZFeedback & 0xFF) != 0;
  focus_.gainScheduling = (aps_.useHybridZFeedback >> 8) != 0;
  updateAFDACLimits();
  focus_.vcmSensitivity = aps_.vcmSensitivity;
  focus_.maPerCount = 0.14655593f;
  const bool tele = TeleModule();
  // A zero distance means not given. The fallback for non-tele modules also serves modules found
  // in neither list.
  focus_.defaultDistances[0] = aps_.defaultFocusDistance[0] != 0.0f
                                   ? float{aps_.defaultFocusDistance[0]}
                                   : (tele ? 7500.0f : 3600.0f);
  focus_.defaultDistances[1] = aps_.defaultFocusDistance[1] != 0.0f
                                   ? float{aps_.defaultFocusDistance[1]}
                                   : (tele ? 400.0f : 100.0f);
  // The end-stop offset is taken out for the neutral readings alone and is back in place before
  // the bottom-stop reading.
  const float endstopOffset = estimate_.endstopOffset();
  estimate_.SetEndstopOffset(0.0f);
  focus_.macPeak = aps_.mcupPeak;
  focus_.infPeak = aps_.infdPeak;
  focus_.dacLimitsCopy[0] = focus_.dacLower;
  focus_.dacLimitsCopy[1] = focus_.dacUpper;
  // The neutral readings run with both corrections off. They come on for good after the
  // bottom-stop reading, which enables self-coupling by itself when it is taken with drive.
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  // Ringing period in 51.2 µs units less 128; a resonance that is not positive keeps 0x9F.
  const float resonance = aps_.afResFrequency;
  // Example: a resonance of 70 gives 1 / (70 * 51.2e-6) = 279.0, less 128 is 151.
  focus_.ringPeriod = resonance > 0.0f ? static_cast<uint16_t>(base::SaturateCast<int32_t>(
                                             1.0f / (resonance * 51.2e-6f) - 128.0f))
                                       : 0x9F;
  // The mode sits above the period's low byte: period 151 (0x97) with mode 1 gives 0x0197.
  // `ResetRegisters` stages this value into the row's ring register.
  focus_.ringValue = static_cast<uint16_t>(focus_.ringPeriod | (focus_.ringMode << 8));
  ApsGetNeutralPosition();
  estimate_.SetEndstopOffset(endstopOffset);

  RunHalfSumReading(aps_.endstop_MI_Delta, aps_.endstop_APS_Delta_temp, StopReadingWithDrive());
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
  // Must be read before another model reading replaces the estimate.
  focus_.bottomEndstop = estimate_.apsPosition();
  ApsGetGravitySag();
  // The model starts at rest; the hybrid feedback that the search range set up stays.
  estimate_.SetResult(estimate_.lastCorrectedCounts(), focus_.neutral, focus_.neutral);
  UpdateBzLimits(&focus_.selfLimits[0], &focus_.selfLimits[1]);
  focus_.effectiveLimits[0] = focus_.selfLimits[0];
  focus_.effectiveLimits[1] = focus_.selfLimits[1];
  // A zero stop drive means not given and leaves that side at its self limit. If the row says so,
  // one missing drive also clears the flag, yet a drive given for the other side still replaces
  // its limit.
  if (focus_.useStopDrives) {
    if (aps_.Bottom_endStop_DAC != 0) {
      focus_.effectiveLimits[0] = aps_.Bottom_endStop_DAC;
    } else if (row_.stopDriveZeroClearsFlag) {
      focus_.useStopDrives = false;
    }
    if (aps_.Top_endStop_DAC != 0) {
      focus_.effectiveLimits[1] = aps_.Top_endStop_DAC;
    } else if (row_.stopDriveZeroClearsFlag) {
      focus_.useStopDrives = false;
    }
  }
  const float n = static_cast<float>(focus_.neutral) / 256.0f;
  const float s = static_cast<float>(focus_.gravitySag) / 256.0f;
  const closed_loop::Cubic<float> current{aps_.aps_vcm_c0_mAum, aps_.aps_vcm_c1_mAum,
                                          aps_.aps_vcm_c2_mAum, aps_.aps_vcm_c3_mAum};
  // `gravitySag` holds half the sag, so 2 * s restores all of it. With the default 0x2B00, s is 43
  // and the current is taken 86 above neutral.
  focus_.gravityDriveSpan = -kCountsPerMa * current(n + 2.0f * s);
  BottomStopFaces();
  CalibrationRanges();
  velocity_.Restart();
  // The last model reading was in `BottomStopFaces`, so the live offsets can return.
  focus_.offsetEstimate = savedOe;
  focus_.secondOffset = savedSecond;
  estimate_.SetOffsetEstimate(focus_.offsetEstimate, focus_.useOffsetEstimate);
  InnerLoopFromCalibration();
}

// Finds the linearised bottom-stop position for the two faces. Without a full-drive reading it
// inverts the delta quadratic; with one it runs the model again and scales the measured shift by
// the drive span.
void CAutoFocusAD5844::BottomStopFaces() {
  const float c0 = aps_.APS_Delta_C0, c1 = aps_.APS_Delta_C1, c2 = aps_.APS_Delta_C2;
  const float l0 = aps_.APS_Lin_C0, l1 = aps_.APS_Lin_C1;
  const float span = focus_.gravityDriveSpan;
  // Drive difference between the recorded bottom-stop drive and the full drive of -1022: a stop
  // drive of -400 gives -622.
  const float stopDrives = -1022.0f - aps_.Bottom_endStop_DAC;
  if (aps_.bottomStopFullDriveReading == 0) {
    const float zb =
        static_cast<float>(focus_.bottomEndstop) / 256.0f - aps_.aps_bottomEndStop_zPos;
    // Solves c2 * x^2 + c1 * x + k = 0 and picks the root nearer zero by the sign of c1. With c2 =
    // 1, c1 = 3, k = 2 the root term is 1, r is -2 and x is -1, not -2.
    const auto invert = [&](float k) {
      const float root = std::sqrt(c1 * c1 - 4.0f * c2 * k);
      const float r = c1 > 0.0f ? root - c1 : -c1 - root;
      return ad584x::QuotientOrZero(r / 2.0f, c2);
    };
    focus_.bottomZLinFaceUp = l0 + l1 * invert(c0 - zb);
    focus_.bottomZLinFaceDown =
        l0 +
        l1 * invert(c0 -
                    span * ad584x::QuotientOrZero(float{aps_.aps_bottomEndStop_zPos}, stopDrives) -
                    zb);
    return;
  }
  // Taken before the next reading overwrites it. These are still the counts of the bottom-stop
  // reading, since the caller's `SetResult` handed the same counts back.
  const float x0 = estimate_.lastCorrectedCounts();
  const int16_t half = aps_.bottomStopFullDriveReading;
  const int32_t second = SensorChannelsAdd() ? half : -int32_t{half};
  SetAPSRaw(half, static_cast<int16_t>(std::clamp(second, -2048, 2047)),
            aps_.endstop_APS_Delta_temp);
  focus_.selfCouplingOn = true;
  // The full drive is put into `lastDrive` just for this model run. It has to be restored
  // afterwards because `ControlRegSet` and `SetPWM` send `lastDrive` to the chip.
  const int16_t saved = focus_.lastDrive;
  focus_.lastDrive = -1022;
  APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, true);
  const float x1 = estimate_.lastCorrectedCounts();
  focus_.bottomZLinFaceUp = l0 + l1 * x1;
  // Scales the shift from the stop drive to full drive by the gravity span. A shift of 62.2 over
  // -622 counts with a span of -300 moves x1 down by 30.
  focus_.bottomZLinFaceDown = l0 + l1 * (x1 - ad584x::QuotientOrZero(span * (x1 - x0), stopDrives));
  focus_.lastDrive = saved;
}

void CAutoFocusAD5844::InnerLoopFromCalibration() {
  if (row_.innerLoop) {
    // A precision that is not positive gives a scale of 0 rather than a wrapped one.
    const float precision = aps_.vcmHigherPrecision;
    const float scale =
        precision > 0.0f ? aps_.APS_Lin_C1 * 0.5f / precision * 1023.0f / 150.0f : 0.0f;
    // Keeps 14 fraction bits in a 20-bit field, negative values in two's complement: 1.0 is stored
    // as 0x04000 and -1.0 as 0xFC000.
    focus_.innerLoopScale =
        static_cast<uint32_t>(base::SaturateCast<int32_t>(scale * 16384.0f)) & 0xFFFFF;
    const float c1 = aps_.APS_Delta_C1, c2 = aps_.APS_Delta_C2;
    const float l0 = aps_.APS_Lin_C0, l1 = aps_.APS_Lin_C1;
    // Slope of the delta quadratic over the linearised position z, written as C0 + C1 * z by
    // substituting x = (z - l0) / l1. With c1 = 4, c2 = 1, l0 = l1 = 2 this gives 1 + 0.5 * z; at
    // z = 6, x is 2 and the direct slope (4 + 4) / 2 is also 4.
    focus_.ilGainC0 =
        ad584x::QuotientOrZero(c1, l1) - ad584x::QuotientOrZero(2.0f * c2 * l0, l1 * l1);
    focus_.ilGainC1 = ad584x::QuotientOrZero(2.0f * c2, l1 * l1);
  }
  // Built for chips without an inner loop as well, where it is passed on disabled.
  closed_loop::GainSchedule schedule{.enabled = focus_.gainScheduling && row_.innerLoop,
                                     .c0 = focus_.ilGainC0,
                                     .c1 = focus_.ilGainC1,
                                     .innerLoopGain = loopFocus_.innerLoopGain()};
  clamp_.SetGainSchedule(schedule);
  // Replaces the stops of -100 and 450 (times 256) that `FinishConstruction` set.
  clamp_.SetCalibratedStops(base::SaturateCast<int32_t>(aps_.aps_bottomEndStop_zPos * 256.0f),
                            base::SaturateCast<int32_t>(aps_.aps_topEndStop_zPos * 256.0f));
  velocity_.Restart();
  if (!row_.innerLoop) return;  // no self-coupling register, gain step or gradients
  loopWords_.gradient = {};
  // Fixed point with 11 fraction bits: coefficients adding up to 0.25 give 512. When the chip is
  // not to do the coupling, the word is 0.
  loopWords_.selfCoupling =
      aps_.selfCouplingInChip != 0
          ? static_cast<int16_t>(base::SaturateCast<int32_t>(
                (aps_.Bz_emCoupling_p_Delta + aps_.Bz_emCoupling_n_Delta) * 2048.0f))
          : 0;
  // The product is formed as a signed 32-bit value and then stored unsigned, so a negative step
  // ends up in two's complement.
  focus_.gainRegister = static_cast<uint32_t>(int32_t{aps_.innerLoopGainStep} * 61830);
}

// Chooses the neutral position, then re-expands the current cubic around it. The record's own
// position comes first and the first model reading is the fallback; a row with
// `neutralFromCurrentCubic` then overrides both. Modules without an interaction set skip the
// readings and keep the earlier `neutralReadings`.
void CAutoFocusAD5844::ApsGetNeutralPosition() {
  if (const q6isp::sApsOisInteraction* set = ModuleInteraction()) {
    const int16_t first =
        static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * set->ois_inter_c0));
    const int16_t second =
        static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * set->ois_inter_c0_M));
    RunModelReading(first, aps_.ApsInitialTemp_Delta, false);
    focus_.neutralReadings[0] = estimate_.apsPosition();
    RunModelReading(second, aps_.ApsInitialTemp_Delta, false);
    focus_.neutralReadings[1] = estimate_.apsPosition();
  }
  focus_.neutral = aps_.pAps_B_zPos != 0.0f ? base::SaturateCast<int32_t>(aps_.pAps_B_zPos * 256.0f)
                                            : focus_.neutralReadings[0];
  // With both low terms zero, a straight line through neutral with the coil sensitivity as slope
  // stands in. It is written into `aps_`, so `APSCalibrationDataGet` returns the filled-in terms.
  if (aps_.aps_vcm_c0_ummA == 0.0f && aps_.aps_vcm_c1_ummA == 0.0f) {
    aps_.aps_vcm_c1_ummA = aps_.vcmSensitivity;
    aps_.aps_vcm_c0_ummA = static_cast<float>(focus_.neutral) / 256.0f;
  } else if (row_.neutralFromCurrentCubic) {
    focus_.neutral = base::SaturateCast<int32_t>(aps_.aps_vcm_c0_ummA * 256.0f);
  }
  const float n = static_cast<float>(focus_.neutral) / 256.0f;
  const closed_loop::Cubic<float> c{aps_.aps_vcm_c0_mAum, aps_.aps_vcm_c1_mAum,
                                    aps_.aps_vcm_c2_mAum, aps_.aps_vcm_c3_mAum};
  const float d3 = c.c3;
  // Coefficients of the same cubic in y = x - n, so d(y) equals c(n + y). Each line uses the one
  // before, so the order matters. For c = x^2 and n = 10: d2 = 1, d1 = 20, d0 = 200 - 100 = 100,
  // which is (y + 10)^2.
  const float d2 = c.c2 + 3.0f * c.c3 * n;
  const float d1 = c.c1 - 3.0f * c.c3 * n * n + 2.0f * n * d2;
  const float d0 = n * d1 + c.c3 * n * n * n + c.c0 - n * n * d2;
  aps_.aps_vcm_d0_Delta = d0;
  aps_.aps_vcm_d1_Delta = d1;
  aps_.aps_vcm_d2_Delta = d2;
  aps_.aps_vcm_d3_Delta = d3;
}

void CAutoFocusAD5844::ApsGetGravitySag() {
  const float v = aps_.vcmSag;
  // Stores half the magnitude times 256, whatever the sign: a sag of 80 or -80 gives 10240. Zero
  // means not given and yields 43 * 256.
  focus_.gravitySag =
      v == 0.0f ? 0x2B00 : base::SaturateCast<int32_t>(std::fabs(v) * 0.5f * 256.0f);
}

void CAutoFocusAD5844::APSCalibrationDataGet(sApsCalData* out) {
  if (out != nullptr) std::memcpy(out, &aps_, sizeof aps_);
}

// Both arrays need room for six floats. A module in neither list leaves them unwritten.
void CAutoFocusAD5844::APSTlrCalibrationDataGet(float* first, float* second) {
  const q6isp::sApsOisInteraction* set = ModuleInteraction();
  if (set == nullptr) return;
  const float c[6] = {set->ois_inter_c0, set->ois_inter_c1, set->ois_inter_c2,
                      set->ois_inter_c3, set->ois_inter_c4, set->ois_inter_c5};
  const float m[6] = {set->ois_inter_c0_M, set->ois_inter_c1_M, set->ois_inter_c2_M,
                      set->ois_inter_c3_M, set->ois_inter_c4_M, set->ois_inter_c5_M};
  std::copy(std::begin(c), std::end(c), first);
  std::copy(std::begin(m), std::end(m), second);
}

void CAutoFocusAD5844::APSGainGet(float* out) { *out = aps_.vcmHigherPrecision * 0.14655593f; }

void CAutoFocusAD5844::ApsGetValueAtStops(short* a, short* b, short* c, short* d) {
  *a = *b = aps_.endstop_MI_Delta;
  *c = *d = aps_.topStopReading;
}

void CAutoFocusAD5844::ApsGetCoilTemp(int* a, int* b) {
  *a = focus_.coilTemperature[0];
  *b = focus_.coilTemperature[1];
}

void CAutoFocusAD5844::ApsGetRawSensorMeasurement(short* a, short* b, int* coilTemperature,
                                                  bool read) {
  (void)OisGetRawSensorMeasurement(nullptr, nullptr, read, a, b);
  // The coil temperature is optional and is the stored first value; the two readings come from the
  // stabiliser's sensor read.
  if (coilTemperature != nullptr) *coilTemperature = focus_.coilTemperature[0];
}

void CAutoFocusAD5844::APSInternalDataGet(CAutoFocusApsMetaDataSample* out) const {
  // Passing the driver's own sample is a no-op.
  if (out != nullptr && out != &sample_) std::memmove(out, &sample_, sizeof sample_);
}
