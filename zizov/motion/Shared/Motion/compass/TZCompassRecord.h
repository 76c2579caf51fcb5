// What the compass calibration reads of a calibration record: its hard-iron offsets, its mean
// radius, how well it fits recent field samples, and its quality in one of two modes. The record
// itself is the compass-calibration event's payload.
#pragma once
#include <cstdint>
#include <span>

#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

/// The mode byte of a quality computed with the expected field magnitude, and without it.
inline constexpr uint8_t kQualityWithMagnitude = 5, kQualityWithoutMagnitude = 2;

/// All zero but for unit scales and the worst residuals.
CalibrationRecord DefaultCalibration();

/// µT: for each axis the negated linear term over the axis scale.
Vector3 BiasOf(const CalibrationRecord& record);

/// µT: the mean over the axes of 1 / the axis scale.
float MeanRadiusOf(const CalibrationRecord& record);

/// A raw field sample corrected by the record's offsets and scales.
Vector3 Corrected(const CalibrationRecord& record, const Vector3& field);

/// The mean | |corrected sample| - 1 | over the newest `count` of `samples` (oldest first).
float ResidualOf(const CalibrationRecord& record, std::span<const Vector3> samples,
                 size_t count = 40);

/// Fills fit quality, radius error, quality and the mode byte. `magnitude` is the expected field
/// magnitude in µT; 0 falls back to the mode without it.
void ComputeQuality(CalibrationRecord& record, uint8_t mode, float magnitude);

}  // namespace tz
