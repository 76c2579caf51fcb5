// The magnetometer-aided and course-corrected filters on a gyro state fed by hand: a flat device
// at a known heading in a field with the earth's dip, and GPS courses against that heading.
#include <cmath>

#include <gtest/gtest.h>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterCourse.h"
#include "zizov/motion/Shared/Motion/fusion/TZCourseMode.h"
#include "zizov/motion/Shared/Motion/fusion/TZDisturbanceDetector.h"
#include "zizov/motion/Shared/Motion/math/TZQuaternion.h"

namespace tz {
namespace {

constexpr double kPi = 3.14159265358979323846;

/// Reference frame x north, y west, z up; the field dips 62 degrees, unit magnitude.
Vector3 FieldInBody(double heading_degrees) {
  const double dip = 62.0 * kPi / 180;
  const double yaw = -heading_degrees * kPi / 180;  // Clockwise heading, anticlockwise yaw.
  const double north = std::cos(dip), down = std::sin(dip);
  // The reference vector (north, 0, -down) seen from a body turned by `yaw` about z.
  return {float(north * std::cos(yaw)), float(-north * std::sin(yaw)), float(-down)};
}

double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

class CourseFilter : public testing::Test {
 protected:
  void SetUp() override {
    state = TZGyroState{};
    filter.reset();
    time = 1'000'000;
    state.setEnabled(true);
    for (size_t i = 0; i < TZGyroState::kAccelerometerSamples; ++i) state.accelerometerStep(up);
    state.field().setCalibration(5, 0.9f);
    state.field().setDisturbance(0.0f);
    SetHeading(30);
    (void)filter.accelerometerStep();
    Gyro({0, 0, 0});
  }
  void SetHeading(double degrees) {
    for (size_t i = 0; i < TZFieldState::kSamples; ++i) {
      state.field().push({}, FieldInBody(degrees));
    }
  }
  void Gyro(const Vector3& rate) {
    time += 5000;
    filter.gyroStep(rate, time);
    state.gyroStep(rate, time);
  }
  double Heading() {
    float degrees = -1, accuracy = -1;
    EXPECT_TRUE(filter.heading(degrees, accuracy));
    return degrees;
  }
  /// Puts the filter in course mode with its reference set by a first course of `degrees`.
  void EstablishCourse(double degrees) {
    state.field().setMounted(true, time);
    filter.enterCourseMode();
    EXPECT_FALSE(filter.courseUpdate(float(degrees * kPi / 180), kUncertainty));
    ASSERT_EQ(filter.referenceFrame(), 1u);
    EXPECT_NEAR(Heading(), degrees, 0.1);
  }

  static constexpr float kUncertainty = 0.0872665f;  // 5 degrees.
  const Vector3 up{0, 0, 1};
  uint64_t time = 1'000'000;
  TZGyroState state;
  TZAttitudeFilterCourse filter{state};
};

TEST_F(CourseFilter, TheFieldSetsTheHeadingAndCorrectsIt) {
  ASSERT_TRUE(filter.northInitialised());
  EXPECT_NEAR(Heading(), 30, 0.1);
  // Twenty degrees of heading that the gyro did not see: the field pulls the filter round.
  SetHeading(50);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(filter.magnetometerStep());
    state.accelerometerStep(up);
    (void)filter.accelerometerStep();
    Gyro({0, 0, 0});
  }
  EXPECT_NEAR(Heading(), 50, 1.0);
  // A disturbed field is not used.
  state.field().setDisturbance(0.3f);
  SetHeading(90);
  EXPECT_FALSE(filter.magnetometerStep());
  EXPECT_NEAR(Heading(), 50, 1.0);
}

TEST_F(CourseFilter, WithoutACalibratedFieldTheFilterStartsDown) {
  TZGyroState bare;
  bare.setEnabled(true);
  for (size_t i = 0; i < TZGyroState::kAccelerometerSamples; ++i) bare.accelerometerStep(up);
  TZAttitudeFilterCourse down{bare};
  (void)down.accelerometerStep();
  EXPECT_TRUE(down.initialised());
  EXPECT_FALSE(down.northInitialised());
  float degrees, accuracy;
  EXPECT_FALSE(down.heading(degrees, accuracy));
}

TEST_F(CourseFilter, TheFirstLargeErrorIsCorrectedAtOnceTheNextOnlyByTheFilter) {
  EstablishCourse(30);
  ASSERT_TRUE(filter.courseUpdate(float(80 * kPi / 180), kUncertainty));
  EXPECT_NEAR(Heading(), 80, 0.1);
  ASSERT_TRUE(filter.courseUpdate(float(130 * kPi / 180), kUncertainty));
  const double after = Heading();
  EXPECT_GT(after, 85);
  EXPECT_LT(after, 129);
}

TEST_F(CourseFilter, TurningWidensTheCourseVariance) {
  // The expected gains of one scalar heading measurement: the reference's variance after its
  // solution plus one step of process noise, against r and against r widened by
  // (rate - 0.0873) / 0.7857 x 400 for 10 degrees per second, about 44.
  const double r = std::pow(std::sin(double(kUncertainty)), 2);
  const double p = r + TZAttitudeFilterCourse::kReferenceNoise;
  const double widening = (10 * kPi / 180 - 0.0873) / 0.7857 * 400;
  EXPECT_NEAR(widening, 44.4, 0.1);
  const double error = 10.0;
  for (const double rate : {0.0, 10.0}) {
    SetUp();
    EstablishCourse(30);
    Gyro({0, 0, float(rate * kPi / 180)});
    const double before = Heading();
    ASSERT_TRUE(filter.courseUpdate(float((before + error) * kPi / 180), kUncertainty));
    const double gain = p / (p + (rate > 0 ? widening : 1.0) * r);
    EXPECT_NEAR(Wrapped(Heading() - before), gain * error, 0.1 * gain * error + 0.05) << rate;
  }
}

TEST_F(CourseFilter, CourseModeNeedsAGoodFixWhileMountedAndEndsWithoutFixes) {
  state.field().setMounted(true, time);
  // 5 m/s known to 4.5 m/s is only 0.5 m/s above its uncertainty.
  EXPECT_EQ(course_mode::TakeFix(filter, {5.0f, 4.5f, 40.0f, 5.0f}, time),
            course_mode::CourseBit::kClear);
  EXPECT_FALSE(filter.courseMode());
  EXPECT_LT(filter.course(), 0.0f);
  // A good one enters; the first course only establishes the reference.
  EXPECT_EQ(course_mode::TakeFix(filter, {10.0f, 1.0f, 40.0f, 5.0f}, time),
            course_mode::CourseBit::kClear);
  EXPECT_TRUE(filter.courseMode());
  EXPECT_EQ(course_mode::TakeFix(filter, {10.0f, 1.0f, 40.0f, 5.0f}, time),
            course_mode::CourseBit::kSet);
  // Mounted and with fixes the mode holds; 1,200 s without a fix end it.
  const TZActivityFacts car{
      .code = 0, .kind = 2, .steady_tilt = 1, .tilt_grade = 1, .vehicle = 1, .context = 0};
  course_mode::TrackMounting(state.field(), car, time);
  EXPECT_FALSE(course_mode::Exits(filter, state.field(), car, time + 1'000'000'000, false));
  EXPECT_TRUE(course_mode::Exits(filter, state.field(), car, time + 1'200'000'001, false));
  // Walking ends it at once.
  const TZActivityFacts walking{.code = 0x10, .kind = 2};
  course_mode::TrackMounting(state.field(), walking, time);
  EXPECT_FALSE(state.field().mounted());
  EXPECT_TRUE(course_mode::Exits(filter, state.field(), walking, time, false));
}

TEST_F(CourseFilter, MountingEndsCourseModeAfterNinetySecondsOrAtAGoodCalibration) {
  const TZActivityFacts car{.kind = 2, .steady_tilt = 1, .tilt_grade = 1, .vehicle = 1};
  const TZActivityFacts parked{.kind = 2};
  course_mode::TrackMounting(state.field(), car, time);
  EXPECT_TRUE(state.field().mounted());
  filter.setCourse(0.5f, 0.1f, time);
  const uint64_t left = time + 1'000'000;
  course_mode::TrackMounting(state.field(), parked, left);
  EXPECT_FALSE(state.field().mounted());
  EXPECT_EQ(state.field().mountedTime(), time);
  struct Case {
    uint64_t now;
    uint8_t level;
    float quality;
    bool changed;
    bool exits;
  };
  const Case cases[] = {
      {time + 90'000'000, 5, 0.99f, false, false},  // Exactly 90 s is not yet before now.
      {time + 90'000'001, 5, 0.99f, false, true},
      {left, 5, 0.95f, true, true},   // A good calibration change ends it at once.
      {left, 5, 0.94f, true, false},  // Not good enough.
      {left, 4, 0.99f, true, false},
      {left, 5, 0.99f, false, false},
  };
  for (const Case& c : cases) {
    state.field().setCalibration(c.level, c.quality);
    EXPECT_EQ(course_mode::Exits(filter, state.field(), parked, c.now, c.changed), c.exits)
        << c.now - time << " µs, level " << int(c.level) << ", quality " << c.quality;
  }
  // Still in the vehicle by its flags, neither a timeout nor a calibration ends it.
  state.field().setCalibration(5, 0.99f);
  const TZActivityFacts seated{.kind = 1, .steady_tilt = 1, .vehicle = 1};
  EXPECT_FALSE(course_mode::Exits(filter, state.field(), seated, time + 100'000'000, true));
}

TEST_F(CourseFilter, AStoppedVehicleHoldsTheFilterHeadingAsTheCourse) {
  EstablishCourse(30);
  // Stopped: no turn, 0.2 m/s known to 0.5 m/s. The hold takes the filter's own heading.
  EXPECT_EQ(course_mode::TakeFix(filter, {0.2f, 0.5f, 90.0f, 5.0f}, time),
            course_mode::CourseBit::kClear);
  EXPECT_TRUE(filter.holding());
  EXPECT_NEAR(filter.course(), 30 * kPi / 180, 0.002);
  // A held course corrects even when no fix is fresh.
  for (int i = 0; i < 400; ++i) Gyro({0, 0, 0});
  EXPECT_TRUE(filter.magnetometerStep());
  EXPECT_NEAR(Heading(), 30, 0.1);
  // While the stop lasts only the fix time moves; moving again ends the hold.
  EXPECT_EQ(course_mode::TakeFix(filter, {0.1f, 0.5f, 90.0f, 5.0f}, time),
            course_mode::CourseBit::kClear);
  EXPECT_EQ(filter.lastCourseTime(), time);
  EXPECT_NEAR(filter.course(), 30 * kPi / 180, 0.002);
  EXPECT_EQ(course_mode::TakeFix(filter, {10.0f, 1.0f, 32.0f, 5.0f}, time),
            course_mode::CourseBit::kSet);
  EXPECT_FALSE(filter.holding());
  EXPECT_NEAR(filter.course(), 32 * kPi / 180, 1e-5);
}

TEST(DisturbanceDetector, AQuietFieldIsUndisturbedAndAStepIsNot) {
  TZDisturbanceDetector detector;
  uint64_t time = 1'000'000;
  for (int i = 0; i < 200; ++i, time += 10'000) detector.step(0.01f, 1.0f, time);
  EXPECT_TRUE(detector.undisturbedNow());
  EXPECT_FLOAT_EQ(detector.threshold(), 0.1f);
  detector.step(0.25f, 1.0f, time);
  EXPECT_FALSE(detector.undisturbedNow());
}

}  // namespace
}  // namespace tz
