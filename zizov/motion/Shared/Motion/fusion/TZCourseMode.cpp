/*
 * Decides from activity records and location fixes when a filter follows the GPS course.
 * TrackMounting maintains the mounted flag in the field state, and both TakeFix and Exits depend
 * on it, so it has to run first for a record. Exits only gives the verdict and leaves ending the
 * mode to its caller. The time of the last usable fix lives in the filter, where TakeFix renews it
 * and Exits measures from it.
 */
#include "zizov/motion/Shared/Motion/fusion/TZCourseMode.h"

#include <algorithm>
#include <cmath>

#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/events/TZLog.h"

namespace tz::course_mode {
namespace {

bool Mounted(const TZActivityFacts& record) {
  return record.vehicle != 0 && record.kind >= 2 && record.steady_tilt != 0 &&
         record.tilt_grade >= 1;
}

/// A stop of the vehicle holds the filter's own heading as the course.
bool Stopped(const TZAttitudeFilterCourse& filter, const TZCourseFix& fix) {
  return filter.yawRate() < kStoppedYawRate && fix.speed < kStoppedSpeed &&
         fix.speed_uncertainty < kStoppedUncertainty;
}

void StartHold(TZAttitudeFilterCourse& filter, uint64_t now) {
  float degrees = 0.0f, accuracy = 0.0f;
  (void)filter.heading(degrees, accuracy);
  const float sigma = std::sqrt(std::max(filter.headingVariance(), 0.0f));
  // The filter's present heading becomes the course, so magnetometerStep keeps pulling towards the
  // direction the vehicle had when it stopped.
  filter.setCourse(degrees * kRadiansPerDegree, 2.0f * sigma, now);
  filter.setHold(true);
}

}  // namespace

void TrackMounting(TZFieldState& field, const TZActivityFacts& record, uint64_t now) {
  if (Mounted(record)) {
    if (!field.mounted()) TZ_LOG(1, "CourseCorrection, Enter VehicularMounted");
    field.setMounted(true, now);
  } else {
    field.setMounted(false, now);
  }
  field.setContext(record.context != 0);
}

bool Exits(const TZAttitudeFilterCourse& filter, const TZFieldState& field,
           const TZActivityFacts& record, uint64_t now, bool calibration_changed) {
  const bool cal = calibration_changed && field.calibrationLevel() == kFullCalibration &&
                   field.calibrationQuality() >= kGoodCalibrationQuality;
  const bool ped = !field.mounted() && (record.code & class_code::kOnFoot) != 0 && record.kind > 1;
  // Adding to the older time avoids an unsigned wrap if now lies behind it. A mounted time of 100
  // s expires just after 190 s.
  const bool vto = field.mountedTime() + kMountedTimeout < now;
  // Neither the timeout nor a good calibration is enough alone: the record must also lack the
  // vehicle or the steady tilt.
  const bool left_vehicle =
      !field.mounted() && (record.vehicle == 0 || record.steady_tilt == 0) && (vto || cal);
  // This one applies even while mounted.
  const bool cto = filter.lastCourseTime() + kFixTimeout < now;
  if (!ped && !left_vehicle && !cto) return false;
  TZ_LOG(1, "CourseCorrection, exit course mode : ped %d vto %d cto %d state %d cal %d",
         ped ? 1 : 0, vto ? 1 : 0, cto ? 1 : 0, record.code, cal ? 1 : 0);
  return true;
}

CourseBit TakeFix(TZAttitudeFilterCourse& filter, const TZCourseFix& fix, uint64_t now) {
  const bool valid = fix.speed >= 0.0f && fix.course >= 0.0f;
  if (filter.initialised() && valid && filter.courseMode()) {
    // Tested before the speed margin, which a standing vehicle could not pass and which would then
    // discard the held course.
    if (Stopped(filter, fix)) {
      if (!filter.holdCandidate()) {
        filter.setHoldCandidate(true);
        StartHold(filter, now);
      } else {
        // Only the time is renewed, so the held course stays that of the first stopped fix and a
        // long stop does not run into the fix timeout.
        filter.refreshCourseTime(now);
      }
      return CourseBit::kClear;
    }
    filter.setHoldCandidate(false);
    filter.setHold(false);
  }
  const float margin = fix.speed - fix.speed_uncertainty;
  // The speed must exceed its uncertainty by over 1 m/s: 3 with 1.5 passes, 3 with 2.5 does not.
  // The negated comparison also turns away a NaN margin.
  if (!valid || fix.course_uncertainty > kLargestCourseUncertainty || !(margin > kSpeedMargin)) {
    // The old time is kept, so unusable fixes do not postpone the exit.
    filter.setCourse(-1.0f, -1.0f, filter.lastCourseTime());
    return CourseBit::kClear;
  }
  filter.setCourse(fix.course * kRadiansPerDegree, fix.course_uncertainty * kRadiansPerDegree, now);
  if (!filter.state().field().mounted()) return CourseBit::kClear;
  if (!filter.courseMode()) {
    filter.enterCourseMode();
    TZ_LOG(1, "CourseCorrection, Enter courseMode. course_unc,%.2f,speed,%.2f,timestamp,%llu",
           fix.course_uncertainty, margin, static_cast<unsigned long long>(now));
  }
  const float course = filter.course();
  // The fix that first establishes the reference yields kClear, because courseUpdate returns false
  // for it.
  return filter.courseUpdate(course, fix.course_uncertainty * kRadiansPerDegree)
             ? CourseBit::kSet
             : CourseBit::kClear;
}

}  // namespace tz::course_mode
