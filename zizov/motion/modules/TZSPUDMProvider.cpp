/*
 * Turns accelerometer, gyro and magnetometer samples into attitude samples for the device-motion
 * clients. The clients' demands set one shared state, which decides the sensors that are armed;
 * accelerometer samples then switch the gyro on and off within it. Each sensor sample updates the
 * shared gyro_state_ and steps the filter of each active client, but only a gyro sample sends
 * anything out. Calibration, bias, speed fixes and activity arrive as events and change the shared
 * state, the filters or the client status bits that the next sent sample carries. The handlers are
 * subscribed on the loop given to start.
 */
#include "zizov/motion/modules/TZSPUDMProvider.h"

#include <cmath>
#include <cstring>

#include "zizov/motion/Shared/Motion/fusion/TZCourseMode.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/service/TZSPUDMService.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {

void TZSPUDMProvider::start(RunLoop& loop, TZSPUService& service) {
  // The accelerometer, gyro and magnetometer events are subscribed here but not armed: reconfigure
  // and EnableGyro do that once a client needs them. The bias is only listened to until the gyro
  // is on.
  service_ = &service;
  accelerometer_event_.subscribeOn<&TZSPUDMProvider::OnAccelerometer>(loop, this);
  gyro_event_.subscribeOn<&TZSPUDMProvider::OnGyro>(loop, this);
  bias_event_.subscribeOn<&TZSPUDMProvider::OnGyroBias>(loop, this);
  bias_event_.listen();
  calibration_event_.subscribeOn<&TZSPUDMProvider::OnCompassCalibration>(loop, this);
  calibration_event_.arm();
  vision_bias_event_.subscribeOn<&TZSPUDMProvider::OnVisionCompassBias>(loop, this);
  vision_bias_event_.arm();
  input_event_.subscribeOn<&TZSPUDMProvider::OnInput>(loop, this);
  input_event_.arm();
  magnetometer_event_.subscribeOn<&TZSPUDMProvider::OnMagnetometer>(loop, this);
  gps_event_.subscribeOn<&TZSPUDMProvider::OnGpsSpeed>(loop, this);
  gps_event_.arm();
  // The classifier's raw activity is only listened to: the provider creates no demand for it.
  activity_event_.subscribeOn<&TZSPUDMProvider::OnRawActivity>(loop, this);
  activity_event_.listen();
  field_low_pass_.init(kFieldTimeConstant, kFieldStep);
  // This interface is needed only to read the property that tells whether the field limit is to be
  // doubled; the samples come through the event ring.
  TZSPUServiceInterface magnetometer{SPU_service_find(0xFF00, 10), service.sensorLoop()};
  wide_range_ = magnetometer && (magnetometer.property(kWideRangeProperty, this) & 0xFF) != 0;
  for (TZSPUDMClient* client = DeviceMotionClients(); client != nullptr; client = client->next) {
    client->bind(*this);
    // The service's own sources run here from now on.
    client->service->attachTo(loop);
  }
}

template <typename F>
void TZSPUDMProvider::ForActive(F&& f) {
  for (TZSPUDMClient* client = DeviceMotionClients(); client != nullptr; client = client->next) {
    if (client->active()) f(*client);
  }
}

// Demand.

void TZSPUDMProvider::reconfigure() {
  State state = kIdle;
  bool magnetometer_client = false;
  for (TZSPUDMClient* client = DeviceMotionClients(); client != nullptr; client = client->next) {
    // A streaming client decides the state whatever the others do; an active client that does not
    // stream raises it only from idle. The magnetometer needs one client that is streaming, active
    // and course-capable at once.
    if (client->streaming) state = kStreaming;
    if (client->active() && state == kIdle) state = kActive;
    magnetometer_client =
        magnetometer_client || (client->streaming && client->active() && client->course_capable);
  }
  if (state_ != kIdle && state == kIdle) {
    accelerometer_event_.disarm();
    if (gyro_on_) DisableGyro();
  } else if (state_ == kIdle && state != kIdle) {
    // Coming out of idle, old motion state is dropped and the cursor is set to the newest sample,
    // so that what is already in the ring is not replayed into the filters.
    gyro_state_.reset();
    accelerometer_event_.cursor = service_->accelerometerRing().newest(EventId::kAccelerometer);
    accelerometer_event_.arm();
  }
  if (magnetometer_client && !magnetometer_client_) {
    // The detector's history ended when the magnetometer was disarmed, so it starts empty, again
    // from the newest sample.
    detector_.clear();
    magnetometer_event_.cursor = MagnetometerSampleRing().newest(EventId::kMagnetometer);
    magnetometer_event_.arm();
  } else if (!magnetometer_client && magnetometer_client_) {
    magnetometer_event_.disarm();
  }
  magnetometer_client_ = magnetometer_client;
  TZ_LOG(1, "[TZSPUDMProvider] state,%d->%d,hasActiveMagnetometerClient,%d", state_, state,
         magnetometer_client ? 1 : 0);
  // Stored last, since the transitions and the log line above compare against the old state.
  state_ = state;
}

// Calibration events update only the clients active at that time, so the stored calibration is
// copied into a client's status here.
void TZSPUDMProvider::prepareClient(TZSPUDMClient& client) {
  if (!client.course_capable) return;
  client.set(dm_status::kCalibrated, calibration_.level != 0);
  client.set(dm_status::kCalibrationFlag, calibration_flag_ != 0);
}

// The accelerometer.

void TZSPUDMProvider::OnAccelerometer() {
  service_->accelerometerRing().read(
      EventId::kAccelerometer, accelerometer_event_.cursor,
      [this](const AccelerometerSample& sample) { TakeAccelerometer(sample); });
}

void TZSPUDMProvider::TakeAccelerometer(const AccelerometerSample& sample) {
  accelerometer_ = {sample.x, sample.y, sample.z};
  // The clients' accelerometerStep is given no sample, so the new one goes into gyro_state_ before
  // any of them steps.
  gyro_state_.accelerometerStep(accelerometer_);
  const bool saturated = LargestAbs(accelerometer_) > kAccelerometerLimit;
  ForActive([&](TZSPUDMClient& client) {
    if (saturated) client.set(dm_status::kAccelerometerSaturated, true);
    if (client.filter->accelerometerStep() == TZAttitudeFilter::Update::kRejected)
      client.set(dm_status::kAccelerometerRejected, true);
  });
  // The order matters: TrackMotion sets the counter that SwitchGyro reads, and SwitchGyro sets the
  // quiescence that QuiescentUpdates reads. The sample that turns the gyro on therefore gets no
  // quiescent update.
  TrackMotion();
  SwitchGyro();
  QuiescentUpdates(sample.timestamp);
}

/// A change of more than 0.02 g across the four newest samples counts as motion for a while.
void TZSPUDMProvider::TrackMotion() {
  const size_t count = gyro_state_.accelerometerCount();
  if (count < 4) return;
  const Vector3& a0 = gyro_state_.accelerometer(count - 1);
  const Vector3& a1 = gyro_state_.accelerometer(count - 2);
  const Vector3& a2 = gyro_state_.accelerometer(count - 3);
  const Vector3& a3 = gyro_state_.accelerometer(count - 4);
  float largest = 0.0f;
  for (size_t axis = 0; axis < 3; ++axis)
    largest = std::fmax(largest, std::fabs(a0[axis] + a1[axis] - a2[axis] - a3[axis]));
  // Half the sum is the difference between the means of two neighbouring pairs, which damps
  // single-sample noise: 0.05, 0.05, 0.02, 0.02 g on an axis gives 0.03 g and counts as motion.
  // Each quiet sample then takes one off the hold.
  if (0.5f * largest >= kMotionThreshold) {
    motion_counter_ = kMotionHold;
  } else if (motion_counter_ > 0) {
    --motion_counter_;
  }
}

void TZSPUDMProvider::SwitchGyro() {
  // Streaming keeps the gyro on even at rest. With clients that are merely active it runs only
  // until the motion hold has counted down to 0.
  const bool wanted = state_ == kStreaming || (state_ == kActive && motion_counter_ != 0);
  if (wanted && !gyro_on_) EnableGyro();
  if (!wanted && gyro_on_) DisableGyro();
}

void TZSPUDMProvider::EnableGyro() {
  gyro_event_.cursor = DeviceMotionGyroRing().newest(EventId::kDeviceMotionGyro);
  gyro_event_.arm();
  // Arming the bias event adds demand for the estimate for as long as the gyro runs; DisableGyro
  // goes back to listening, which takes records without asking for them.
  bias_event_.arm();
  gyro_on_ = true;
  gyro_state_.setEnabled(true);
  // Ends the quiescent updates, since gyro samples now drive the attitude.
  quiescence_ = kInMotion;
  gyro_interval_ = kGyroInterval;
  TZ_LOG(1,
         "GyroInterval, GyroFreq, %.1f, rotationDecimation, %u, numSamplesForPartialGyroStats, %u",
         1e6f / static_cast<float>(kGyroInterval), kRotationDecimation, kPartialStatisticsSamples);
  TZ_LOG(1, "[TZSPUDMProvider] gyroEnabled,1");
}

void TZSPUDMProvider::DisableGyro() {
  gyro_state_.clearRotation();
  quiescence_ = kGyroOff;
  gyro_event_.disarm();
  bias_event_.listen();
  gyro_on_ = false;
  gyro_state_.setEnabled(false);
  gyro_interval_ = 0;
  TZ_LOG(1, "[TZSPUDMProvider] gyroEnabled,0");
}

/// With the gyro off the attitude holds still: its uncertainty grows by a little each sample.
void TZSPUDMProvider::QuiescentUpdates(uint64_t time) {
  if (quiescence_ == kInMotion) return;
  const float noise = quiescence_ == kGyroOff ? kGyroOffQuiescentNoise : kStillQuiescentNoise;
  ForActive([&](TZSPUDMClient& client) {
    // A filter without an attitude has nothing to hold still, so neither its uncertainty nor its
    // status bit is touched.
    if (!client.filter->initialised()) return;
    client.filter->quiescentUpdate(noise);
    client.set(dm_status::kQuiescentApplied, true);
  });
  quiescent_time_ = time;
}

// The gyro.

void TZSPUDMProvider::OnGyro() {
  DeviceMotionGyroRing().read(EventId::kDeviceMotionGyro, gyro_event_.cursor,
                              [this](const RateSample& sample) { TakeGyro(sample); });
}

void TZSPUDMProvider::TakeGyro(const RateSample& sample) {
  // The ring carries degrees per second; the saturation limit, the filters and the bias correction
  // all work on the converted rate.
  const Vector3 rate = kRadiansPerDegree * Vector3{sample.x, sample.y, sample.z};
  const uint64_t time = sample.timestamp;
  const bool saturated = LargestAbs(rate) > kGyroLimit;
  ForActive([&](TZSPUDMClient& client) {
    if (saturated) client.set(dm_status::kGyroSaturated, true);
    client.filter->gyroStep(rate, time);
  });
  gyro_state_.gyroStep(rate, time);
  // A second pass, so that samples go out only after the filters and gyro_state_ have both taken
  // this rate: the sent attitude comes from the former, the corrected rate from the latter.
  ForActive([&](TZSPUDMClient& client) { SendSample(client, time); });
}

// Sends one sample at most: six-axis for a client that is not course-capable, magnetic for one
// that is. A course-capable client gets nothing until a field has been pushed.
void TZSPUDMProvider::SendSample(TZSPUDMClient& client, uint64_t time) {
  client.set(dm_status::kFilterValid, client.filter->initialised() && gyro_state_.hasPrevious() &&
                                          gyro_state_.accelerometerFull());
  if (!client.course_capable) return SendSixAxis(client, time);
  // A magnetometer-aided sample needs a field.
  if (client.course != nullptr && !gyro_state_.field().empty()) SendMagnetic(client, time);
}

void TZSPUDMProvider::SendSixAxis(TZSPUDMClient& client, uint64_t time) {
  const TZAttitudeFilter& filter = *client.filter;
  client.set(dm_status::kReferenceFrame, filter.referenceFrame() != 0);
  const Quaternion q = filter.referenced();
  const Vector3& rate = gyro_state_.correctedRate();
  // The accelerometer reads the reaction to gravity: what is left after it is the user's.
  const Vector3 user = accelerometer_ + filter.gravity();
  DMSixAxisSample sample{};
  sample.status = client.status;
  for (size_t i = 0; i < 3; ++i) {
    sample.rate[i] = rate[i];
    sample.user_acceleration[i] = user[i];
  }
  sample.attitude[0] = q.x;
  sample.attitude[1] = q.y;
  sample.attitude[2] = q.z;
  sample.attitude[3] = q.w;
  // The kNews bits have gone out with this sample and are cleared, so that each event is told
  // once. The other bits stay until something sets them anew.
  client.status &= ~dm_status::kNews;
  client.owner->sendSample(base::BytesOf(sample), base::Micros(time));
}

// Works like SendSixAxis, with the heading, the field and the calibration added. The field sent is
// the low-passed one before calibration, so the receiver also needs the bias worked out here.
void TZSPUDMProvider::SendMagnetic(TZSPUDMClient& client, uint64_t time) {
  const TZAttitudeFilterCourse& filter = *client.course;
  float heading = 0.0f, accuracy = kLargestHeadingAccuracy;
  const bool valid = filter.heading(heading, accuracy);
  client.set(dm_status::kHeadingValid, valid);
  client.set(dm_status::kCourseMode, filter.courseMode());
  const Quaternion q = filter.referenced();
  const Vector3& rate = gyro_state_.correctedRate();
  const Vector3 user = accelerometer_ + filter.gravity();
  const Vector3& field = gyro_state_.field().raw();
  DMMagneticSample sample{};
  sample.calibration_level = calibration_.level;
  sample.status = client.status;
  uint32_t word;
  // Takes the first four bytes of the record as they lie in memory, so the record's layout shows
  // through in the sample.
  std::memcpy(&word, &calibration_, sizeof(word));
  sample.calibration_word = word;
  for (size_t i = 0; i < 3; ++i) {
    const float scale = calibration_.matrix[4 * i];
    // The bias is the raw reading that calibrates to zero, taking the diagonal of the matrix
    // (elements 0, 4 and 8) alone: a scale of 0.02 and an offset of 0.5 give -25. A zero scale, as
    // without a calibration, gives 0 instead of a division by zero.
    sample.magnetometer_bias[i] = scale != 0.0f ? -calibration_.linear[i] / scale : 0.0f;
    sample.rate[i] = rate[i];
    sample.user_acceleration[i] = user[i];
    sample.field[i] = field[i];
  }
  const float attitude[4] = {q.x, q.y, q.z, q.w};
  for (size_t i = 0; i < 4; ++i) sample.attitude[i] = attitude[i];
  sample.heading = heading;
  // Whatever the filter answers, the accuracy sent does not exceed the largest value.
  sample.heading_accuracy = std::fmin(accuracy, kLargestHeadingAccuracy);
  sample.vision_bias = client.vision_bias;
  client.status &= ~dm_status::kNews;
  client.owner->sendSample(base::BytesOf(sample), base::Micros(time));
}

// The magnetometer.

void TZSPUDMProvider::OnMagnetometer() {
  MagnetometerSampleRing().read(EventId::kMagnetometer, magnetometer_event_.cursor,
                                [this](const MagnetometerSample& sample) { TakeField(sample); });
}

void TZSPUDMProvider::TakeField(const MagnetometerSample& sample) {
  const Vector3 raw{sample.x, sample.y, sample.z};
  const float limit = wide_range_ ? 2.0f * kFieldLimit : kFieldLimit;
  // A reading at or beyond the limit on any axis is kept out of the low-pass. The rest of the step
  // still runs, on the value the filter already holds.
  if (LargestAbs(raw) < limit) (void)field_low_pass_.update(raw);
  const Vector3 field = field_low_pass_.value();
  if (Norm(field) == 0.0f) {
    TZ_LOG(1, "zero magnitude raw field, ignoring.");
  } else {
    const Vector3 calibrated = Calibrated(field);
    // A calibrated field has a magnitude near 1, so 1.1 deviates by 0.1. Without a calibration the
    // vector is zero and the deviation is -1.
    const float deviation = Norm(calibrated) - 1.0f;
    detector_.step(deviation, gyro_state_.stillness(), sample.timestamp);
    TZFieldState& state = gyro_state_.field();
    // Must come before setDisturbance, whose value depends on the flag just stored.
    state.setUndisturbed(Undisturbed());
    // A field that the detector distrusts counts as fully disturbed.
    state.setDisturbance(state.undisturbed() ? std::fabs(deviation) : 1.0f);
    state.push(field, calibrated);
  }
  // Runs even when a zero field was ignored; the filters then step on the field state as it was.
  FieldUpdates();
}

/// The field in units of the expected magnitude; none without a calibration.
Vector3 TZSPUDMProvider::Calibrated(const Vector3& raw) const {
  if (calibration_.level == 0) return {};
  Vector3 calibrated{};
  for (size_t i = 0; i < 3; ++i) {
    calibrated[i] = calibration_.linear[i];
    // The matrix is stored row by row, and the offset is added after the multiplication, not taken
    // from the raw field first.
    for (size_t j = 0; j < 3; ++j) calibrated[i] += calibration_.matrix[3 * i + j] * raw[j];
  }
  return calibrated;
}

/// Only a trusted calibration lets the detector overrule the field.
bool TZSPUDMProvider::Undisturbed() const {
  // Below full level or trusted quality the deviation says little about the surroundings, so the
  // field passes as undisturbed whatever the detector finds.
  if (!(calibration_.quality > kTrustedQuality && calibration_.level == kFullCalibration)) {
    return true;
  }
  return detector_.undisturbedNow() && (detector_.tracking() || detector_.rotating());
}

void TZSPUDMProvider::FieldUpdates() {
  ForActive([&](TZSPUDMClient& client) {
    if (!client.course_capable || client.course == nullptr) return;
    const bool accepted = client.course->magnetometerStep();
    // The mode is read after the step, so the result is booked under the mode in force once the
    // field has been taken.
    client.set(
        client.course->courseMode() ? dm_status::kCourseAccepted : dm_status::kMagnetometerAccepted,
        accepted);
  });
}

// The course.

void TZSPUDMProvider::OnGpsSpeed() {
  fix_ = gps_event_.latest();
  // Only fixes of type 1 are used. The others are still kept in fix_, but reach no filter.
  if (fix_.type != 1) return;
  constexpr float kUnit = 1.0f / 16777216.0f;  // 2^-24 m/s
  // The fields are reread as signed fixed-point numbers before scaling: 167772160 becomes 10 m/s,
  // and the range is ±128 m/s.
  const TZCourseFix fix{.speed = float(int32_t(fix_.speed)) * kUnit,
                        .speed_uncertainty = float(int32_t(fix_.speed_uncertainty)) * kUnit,
                        .course = fix_.course,
                        .course_uncertainty = fix_.course_uncertainty};
  // The course logic is given the time from gyro_state_, not a time from the fix; OnRawActivity
  // does the same, so both work on one time base.
  const uint64_t now = gyro_state_.lastTime();
  ForActive([&](TZSPUDMClient& client) {
    if (client.course == nullptr || client.mode != kCourseClientMode) return;
    const course_mode::CourseBit bit = course_mode::TakeFix(*client.course, fix, now);
    client.set(dm_status::kCourseAccepted, bit == course_mode::CourseBit::kSet);
  });
}

void TZSPUDMProvider::OnRawActivity() {
  const ActivityRecord record = activity_event_.latest();
  const TZActivityFacts facts{.code = record.code,
                              .kind = record.kind,
                              .steady_tilt = record.steady_tilt,
                              .tilt_grade = record.tilt_grade,
                              .vehicle = record.vehicle,
                              .context = record.context};
  const uint64_t now = gyro_state_.lastTime();
  TZFieldState& field = gyro_state_.field();
  // The mounting is tracked on each record, with or without active clients, and before the exit
  // test below, which reads the same field state.
  course_mode::TrackMounting(field, facts, now);
  ForActive([&](TZSPUDMClient& client) {
    TZAttitudeFilterCourse* filter = client.course;
    if (filter == nullptr || client.mode != kCourseClientMode || !filter->courseMode()) return;
    if (course_mode::Exits(*filter, field, facts, now, filter->calibrationChanged())) {
      filter->leaveCourseMode();
    }
    // The flag set by OnCompassCalibration is used up by one exit test. A client outside course
    // mode returns earlier and keeps it.
    filter->setCalibrationChanged(false);
  });
}

// What other modules and the host publish.

void TZSPUDMProvider::OnGyroBias() {
  const GyroBiasRecord record = bias_event_.latest();
  // A record that is not ready is dropped whole, so the last good bias stays in use.
  if (record.ready == 0) return;
  gyro_state_.setBias({record.bias[0], record.bias[1], record.bias[2]});
  ForActive([&](TZSPUDMClient& client) {
    client.set(dm_status::kBiasValid, true);
    // Set but not cleared here: a later record without convergence leaves the bit as it is.
    if (record.converged != 0) client.set(dm_status::kBiasConverged, true);
  });
}

void TZSPUDMProvider::OnCompassCalibration() {
  const CalibrationRecord record = calibration_event_.latest();
  TZFieldState& field = gyro_state_.field();
  // The status follows the record that has just arrived: it describes the calibration in use.
  ForActive([&](TZSPUDMClient& client) {
    if (!client.course_capable) return;
    // The field state still holds the previous level at this point, which is why setCalibration
    // comes after the loop. Called earlier, it would make the levels equal and no change would be
    // noticed.
    if (client.course != nullptr && record.level != field.calibrationLevel()) {
      client.course->setCalibrationChanged(true);
    }
    client.set(dm_status::kCalibrated, record.level != 0);
    client.set(dm_status::kCalibrationFlag, record.second_flag != 0);
  });
  calibration_ = record;
  calibration_flag_ = record.second_flag;
  field.setCalibration(record.level, record.quality);
}

void TZSPUDMProvider::OnVisionCompassBias() {
  TZSPUDMContainer::applyVisionBias(vision_bias_event_.latest());
}

void TZSPUDMProvider::OnInput() { input_ = static_cast<uint8_t>(input_event_.latest() & 0xFF); }

// Goes through all clients, not just the active ones, so that those with the correction enabled
// keep the latest bias even when it is not applied.
void TZSPUDMContainer::applyVisionBias(const VisionCompassBias& record) {
  const auto bias = static_cast<float>(static_cast<double>(record.bias));
  // A negative uncertainty marks the bias as not valid, and so does NaN, which fails the
  // comparison. The filter is still called and is told which case it is.
  const bool valid = static_cast<double>(record.uncertainty) >= 0.0;
  for (TZSPUDMClient* client = DeviceMotionClients(); client != nullptr; client = client->next) {
    if (!client->vision_bias_correction) continue;
    if (!client->active()) {
      TZ_LOG(1, "[TZSPUDMContainer] Ignoring vision compass bias received while inactive,bias,%f",
             bias);
    } else if (!(std::fabs(bias) <= kLargestBias)) {
      // The negated comparison also catches a NaN bias, which a plain test for too large would let
      // through to the filter.
      client->set(dm_status::kVisionBiasApplied, false);
    } else {
      client->filter->applyVisionBias(bias, valid);
      client->set(dm_status::kVisionBiasApplied, true);
    }
    // Stored in each case, also when the bias was ignored or refused: SendMagnetic reports this
    // value, and the status bit tells whether it was applied.
    client->vision_bias = bias;
  }
}

}  // namespace tz
