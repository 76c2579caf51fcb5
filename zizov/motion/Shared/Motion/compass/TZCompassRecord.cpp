/*
 * Turns a calibration record's matrix diagonal and linear terms into offsets, a mean radius and
 * corrected fields, and scores the record from the fit results already stored in it.
 * ComputeQuality picks one of two scorings and overwrites the quality fields, so residual,
 * rms_residual, spread and coverage have to be filled in before it runs. ResidualOf goes through
 * Corrected, and Corrected through BiasOf.
 */
#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tz {
namespace {

/// The logistic model of a fit's quality against the expected magnitude.
constexpr float kIntercept = 0.6325f, kResidualWeight = -6.7581f, kSpreadWeight = 4.9363f,
                kRmsWeight = -0.9593f;
constexpr float kLargestRadiusError = 0.2f;
constexpr float kFarRadiusFactor = 0.52f;
constexpr float kRmsScaleWithout = 4.0f;   ///< µT.
constexpr float kRmsScaleQuality = 10.0f;  ///< µT.
constexpr float kLeastCoverage = 0.15f;

// The matrix is 3 by 3, row by row, so 4 * axis picks elements 0, 4 and 8; the off-diagonal terms
// play no part in this namespace's helpers.
float Scale(const CalibrationRecord& record, size_t axis) { return record.matrix[4 * axis]; }

void QualityWithMagnitude(CalibrationRecord& record, float magnitude) {
  const float error = std::fmin(1.0f, std::fabs(MeanRadiusOf(record) - magnitude) / magnitude);
  const float z = kIntercept + kResidualWeight * record.residual + kSpreadWeight * record.spread +
                  kRmsWeight * record.rms_residual;
  const float p = 1.0f / (1.0f + std::exp(-z));
  record.radius_error = error;
  // With 50 µT expected, a mean radius of 45 gives an error of 0.1 and keeps p, while 35 gives 0.3
  // and cuts it to 0.52 p.
  record.fit_quality = error < kLargestRadiusError ? p : kFarRadiusFactor * p;
  record.quality = record.fit_quality;
}

void QualityWithoutMagnitude(CalibrationRecord& record) {
  const float rms = record.rms_residual;
  record.radius_error = -1.0f;
  record.fit_quality = (record.spread + (1.0f - std::fmin(1.0f, rms / kRmsScaleWithout))) / 2.0f;
  const float t = std::fmin(1.0f, rms / kRmsScaleQuality);
  const float coverage = record.coverage;
  // A coverage of 0.5 with an rms of 2 µT gives t = 0.2 and a quality of (0.5 + 0.8) / 2 = 0.65;
  // an rms above 5 µT gives 0.
  record.quality = coverage > kLeastCoverage && t <= 0.5f ? (coverage + (1.0f - t)) / 2.0f : 0.0f;
}

}  // namespace

CalibrationRecord DefaultCalibration() {
  CalibrationRecord record{};
  record.rms_residual = FLT_MAX;
  record.residual = FLT_MAX;
  for (size_t axis = 0; axis < 3; ++axis) record.matrix[4 * axis] = 1.0f;
  return record;
}

Vector3 BiasOf(const CalibrationRecord& record) {
  Vector3 bias{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const float scale = Scale(record, axis);
    bias[axis] = scale != 0.0f ? -record.linear[axis] / scale : 0.0f;
  }
  return bias;
}

float MeanRadiusOf(const CalibrationRecord& record) {
  float sum = 0.0f;
  for (size_t axis = 0; axis < 3; ++axis) sum += 1.0f / Scale(record, axis);
  return sum / 3.0f;
}

Vector3 Corrected(const CalibrationRecord& record, const Vector3& field) {
  const Vector3 bias = BiasOf(record);
  Vector3 corrected{};
  for (size_t axis = 0; axis < 3; ++axis) {
    corrected[axis] = (field[axis] - bias[axis]) * Scale(record, axis);
  }
  return corrected;
}

float ResidualOf(const CalibrationRecord& record, std::span<const Vector3> samples, size_t count) {
  const std::span<const Vector3> newest = samples.last(std::min(count, samples.size()));
  if (newest.empty()) return 0.0f;
  float sum = 0.0f;
  for (const Vector3& sample : newest) sum += std::fabs(Norm(Corrected(record, sample)) - 1.0f);
  return sum / static_cast<float>(newest.size());
}

void ComputeQuality(CalibrationRecord& record, uint8_t mode, float magnitude) {
  if (mode == kQualityWithMagnitude && magnitude > 0.0f) {
    QualityWithMagnitude(record, magnitude);
  } else {
    QualityWithoutMagnitude(record);
    // Mode 5 without a usable magnitude takes the fit quality, so low coverage does not zero it,
    // and the level still records 5.
    if (mode == kQualityWithMagnitude) record.quality = record.fit_quality;
  }
  record.level = mode;
}

}  // namespace tz
