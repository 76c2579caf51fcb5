// When a course-capable client's filter takes the GPS course in place of the field: the vehicle
// mounting that the classifier's raw activity shows, entry on a good fix while mounted, the hold
// while the vehicle stands, and the exits (walking, 90 s after the mounting ended, a good new
// calibration, 20 minutes without a fix).
//
// Times are µs of the gyro state's clock.
#pragma once
#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterCourse.h"

namespace tz {

/// What the course decisions read of a raw activity record.
struct TZActivityFacts {
  uint32_t code;         ///< The class code.
  uint32_t kind;         ///< The output kind.
  uint32_t steady_tilt;  ///< The motion-level machine's steady-tilt flag.
  int32_t tilt_grade;    ///< The steady tilt's grade, 0 to 2.
  uint8_t vehicle;
  uint64_t context;
};

/// A location fix: m/s, and degrees for the course.
struct TZCourseFix {
  float speed, speed_uncertainty;
  float course, course_uncertainty;
};

namespace course_mode {

inline constexpr uint64_t kMountedTimeout = 90'000'000;  ///< µs after the mounting ended.
inline constexpr uint64_t kFixTimeout = 1'200'000'000;   ///< µs without a fix.
inline constexpr float kGoodCalibrationQuality = 0.95f;
inline constexpr uint8_t kFullCalibration = 5;
inline constexpr float kStoppedYawRate = 0.02617994f;                     ///< rad/s, 1.5 deg/s.
inline constexpr float kStoppedSpeed = 0.5f, kStoppedUncertainty = 1.0f;  ///< m/s.
inline constexpr float kLargestCourseUncertainty = 45.0f;                 ///< Degrees.
inline constexpr float kSpeedMargin = 1.0f;  ///< m/s above the uncertainty.

/// Updates the field state's mounted flag from one record at `now`.
void TrackMounting(TZFieldState& field, const TZActivityFacts& record, uint64_t now);

/// Whether a filter in course mode leaves it on this record; `calibration_changed` is the
/// client's flag. Logs the exit.
bool Exits(const TZAttitudeFilterCourse& filter, const TZFieldState& field,
           const TZActivityFacts& record, uint64_t now, bool calibration_changed);

/// What a fix does to the client's course-accepted status bit.
enum class CourseBit : uint8_t { kSet, kClear };

/// One fix for a client's filter at `now`.
CourseBit TakeFix(TZAttitudeFilterCourse& filter, const TZCourseFix& fix, uint64_t now);

}  // namespace course_mode
}  // namespace tz
