// The AD5844's focus position estimate from its position sensor. The half-sum of the two sensor
// samples, less the field that the driver's own coils add and the learnt offsets, is corrected
// for temperature drift and mapped through the calibrated quadratic (the sensor position) and the
// straight line (the feedback position), or, where the linear range is known and hybrid feedback
// is on, the quadratic inside that range and its tangents outside it. Counts are sensor counts,
// positions Q8 µm; the calibration's stops are µm.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace ad584x {

/// The calibration's view that the estimate uses.
struct ApsDeltaModel {
  closed_loop::Quadratic<float> sensor;     ///< `APS_Delta_C0`..`C2`: counts to µm.
  float gainA1 = 0.0f, gainA2 = 0.0f;       ///< `APS_Delta_A1`, `A2`.
  float beta = 0.0f, rho = 0.0f;            ///< `beta_Delta`, `rho_Delta`.
  float initialTemp = 0.0f;                 ///< `ApsInitialTemp_Delta`.
  float linC0 = 0.0f, linC1 = 0.0f;         ///< `APS_Lin_C0`, `APS_Lin_C1`.
  float bottomStop = 0.0f, topStop = 0.0f;  ///< `aps_bottomEndStop_zPos`, `aps_topEndStop_zPos`.
  bool channelsAdd = true;                  ///< Sensor-sign bits 0 and 1 equal.
  bool selfCouplingInChip = false;          ///< The chip subtracts the coil's field itself.
  float couplingPositive = 0.0f, couplingNegative = 0.0f;  ///< `Bz_emCoupling_p_Delta`, `_n_`.

  static ApsDeltaModel From(const q6isp::sApsCalData& calibration);
};

/// The focus coil's field in the sensor at drive d, in counts, for the effective drive limits.
float SelfCouplingCoefficient(const ApsDeltaModel& model, float drive, float lower, float upper);

/// What the coils add to this reading (counts), worked out by the caller from its drives.
struct CoilTerms {
  float stabiliserPosition = 0.0f;  ///< P: the stabiliser's position interaction.
  float stabiliserDrive = 0.0f;     ///< D: its drive interaction.
  float selfCoupling = 0.0f;        ///< S: the focus coil's own field.
};

/// The inner loop's view of the reading, when it is closed and the reading is live.
struct InnerLoopReading {
  bool used = false;
  int32_t scale = 0;  ///< The inner-loop scale register, a signed 20-bit Q14 value.
};

class CApsDeltaEstimate {
 public:
  /// Sample words of the focus metadata that the estimate fills (the others are its caller's).
  using SampleWords = std::array<int32_t, 14>;

  void SetModel(const ApsDeltaModel& model) { model_ = model; }
  const ApsDeltaModel& model() const { return model_; }

  /// The learnt offsets (counts) and whether the offset estimate is used for the line.
  void SetEndstopOffset(float counts) { endstopOffset_ = counts; }
  void SetBottomStopOffset(float counts) { besc_ = counts; }
  void SetOffsetEstimate(float counts, bool use) {
    oe_ = counts;
    useOe_ = use;
  }
  /// Hybrid feedback over the linear range [bottom, top] (counts) with its two tangents.
  void SetHybrid(bool on, float bottomCounts, float topCounts, closed_loop::Line<float> bottom,
                 closed_loop::Line<float> top);

  /// An estimate made by another model (the AD5842's): its corrected counts and positions.
  void SetResult(float corrected, int32_t aps, int32_t linear) {
    lastCorrected_ = corrected;
    apsPosition_ = linearPosition_ = feedbackPosition_ = aps;
    linearPosition_ = linear;
  }

  /// One estimate from the two sensor samples at a temperature (°C).
  void Estimate(int16_t a, int16_t b, float temperature, const CoilTerms& terms,
                const InnerLoopReading& loop);

  float lastCorrectedCounts() const { return lastCorrected_; }
  int32_t apsPosition() const { return apsPosition_; }
  int32_t linearPosition() const { return linearPosition_; }
  int32_t feedbackPosition() const { return feedbackPosition_; }
  float endstopOffset() const { return endstopOffset_; }
  float bottomStopOffset() const { return besc_; }
  float offsetEstimate() const { return oe_; }
  const SampleWords& samples() const { return samples_; }

 private:
  float HalfSum(int16_t a, int16_t b, const CoilTerms& terms, const InnerLoopReading& loop) const;
  float StopLimited(float counts) const;
  int32_t FeedbackOf(float counts) const;

  ApsDeltaModel model_{};
  float endstopOffset_ = 0.0f;
  float besc_ = 0.0f;
  float oe_ = 0.0f;
  bool useOe_ = false;
  bool hybrid_ = false;
  float hybridBottom_ = 0.0f, hybridTop_ = 0.0f;
  closed_loop::Line<float> bottomTangent_{}, topTangent_{};
  float lastCorrected_ = 0.0f;
  int32_t apsPosition_ = 0;
  int32_t linearPosition_ = 0;
  int32_t feedbackPosition_ = 0;
  SampleWords samples_{};
};

}  // namespace ad584x
