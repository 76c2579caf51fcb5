// The motion fusion's own steps, apart from the rig: the three attitude filters (down, north and
// course) sharing one gyro state at 200 Hz with the field at 100 Hz, and the camera's fusion,
// which integrates a gyro sample every 1.25 ms. The handset turns slowly about the vertical, so
// that the field moves in the body and gravity is still trusted: the updates are taken, not
// gated away.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterCourse.h"
#include "zizov/motion/Shared/Motion/fusion/TZOISIntegrator.h"

namespace {

using tz::Vector3;

constexpr double kPi = 3.14159265358979323846;
constexpr float kTurn = 5 * kPi / 180;  ///< rad/s
constexpr double kDip = 60 * kPi / 180;
constexpr uint64_t kFilterStep = 5'000, kCameraStep = 1'250;  ///< µs.
constexpr uint64_t kMicrosPerSecond = 1'000'000;

/// The unit field in a body turned by `yaw` about the vertical.
Vector3 FieldInBody(double yaw) {
  const double north = std::cos(kDip), down = std::sin(kDip);
  return {float(north * std::cos(yaw)), float(-north * std::sin(yaw)), float(-down)};
}

/// One virtual second at 200 Hz: each filter's gyro and accelerometer steps, and at every other
/// sample the field and the two field updates.
void AttitudeFilters(benchmark::State& state) {
  const Vector3 up{0, 0, 1}, rate{0, 0, kTurn};
  tz::TZGyroState gyro;
  gyro.setEnabled(true);
  for (size_t i = 0; i < tz::TZGyroState::kAccelerometerSamples; ++i) gyro.accelerometerStep(up);
  gyro.field().setCalibration(5, 0.9f);
  gyro.field().setDisturbance(0.0f);
  for (size_t i = 0; i < tz::TZFieldState::kSamples; ++i) gyro.field().push({}, FieldInBody(0));
  tz::TZAttitudeFilter down(gyro);
  tz::TZAttitudeFilterNorth north(gyro);
  tz::TZAttitudeFilterCourse course(gyro);
  tz::TZAttitudeFilter* const filters[] = {&down, &north, &course};
  uint64_t time = kMicrosPerSecond;
  uint64_t taken = 0;
  for (auto _ : state) {
    for (uint64_t step = 0; step < kMicrosPerSecond / kFilterStep; ++step) {
      time += kFilterStep;
      for (tz::TZAttitudeFilter* filter : filters) filter->gyroStep(rate, time);
      gyro.gyroStep(rate, time);
      gyro.accelerometerStep(up);
      for (tz::TZAttitudeFilter* filter : filters) {
        const tz::TZAttitudeFilter::Update update = filter->accelerometerStep();
        taken += update == tz::TZAttitudeFilter::Update::kAccepted ||
                 update == tz::TZAttitudeFilter::Update::kQuiescent;
      }
      if (step % 2 != 0) continue;
      gyro.field().push({}, FieldInBody(double(kTurn) * double(time) / kMicrosPerSecond));
      taken += north.magnetometerStep();
      taken += course.magnetometerStep();
    }
  }
  benchmark::DoNotOptimize(taken);
  state.counters["times_real_time"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  // Of 800 a second: 600 of gravity and 200 of the field.
  state.counters["updates_taken_per_s"] = double(taken) / double(state.iterations());
}
BENCHMARK(AttitudeFilters)->Unit(benchmark::kMicrosecond);

/// One virtual second of the camera's fusion: 800 gyro samples, each integrated and predicted.
void CameraFusion(benchmark::State& state) {
  tz::TZOISIntegrator integrator;
  integrator.reset(float(kCameraStep) / kMicrosPerSecond, 0.01f);
  integrator.setBias({0.001f, -0.002f, 0.0005f});
  const Vector3 rate{0.01f, -0.02f, kTurn};
  uint64_t time = kMicrosPerSecond;
  for (auto _ : state) {
    for (uint64_t step = 0; step < kMicrosPerSecond / kCameraStep; ++step) {
      time += kCameraStep;
      integrator.step(rate, time);
    }
    benchmark::DoNotOptimize(integrator.predicted());
  }
  state.counters["times_real_time"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CameraFusion)->Unit(benchmark::kMicrosecond);

}  // namespace
