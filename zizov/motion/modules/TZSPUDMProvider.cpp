#include "zizov/motion/modules/TZSPUDMProvider.h"

#include <cmath>

#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/service/TZSPUDMService.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {

void TZSPUDMProvider::start(RunLoop& loop, TZSPUService& service) {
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
    if (client->streaming) state = kStreaming;
    if (client->active() && state == kIdle) state = kActive;
    magnetometer_client =
        magnetometer_client || (client->streaming && client->active() && client->course_capable);
  }
  if (state_ != kIdle && state == kIdle) {
    accelerometer_event_.disarm();
    if (gyro_on_) DisableGyro();
  } else if (state_ == kIdle && state != kIdle) {
    gyro_state_.reset();
    accelerometer_event_.cursor = service_->accelerometerRing().newest(EventId::kAccelerometer);
    accelerometer_event_.arm();
  }
  magnetometer_client_ = magnetometer_client;
  TZ_LOG(1, "[TZSPUDMProvider] state,%d->%d,hasActiveMagnetometerClient,%d", state_, state,
         magnetometer_client ? 1 : 0);
  state_ = state;
}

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
  gyro_state_.accelerometerStep(accelerometer_);
  const bool saturated = LargestAbs(accelerometer_) > kAccelerometerLimit;
  ForActive([&](TZSPUDMClient& client) {
    if (saturated) client.set(dm_status::kAccelerometerSaturated, true);
    if (client.filter->accelerometerStep() == TZAttitudeFilter::Update::kRejected)
      client.set(dm_status::kAccelerometerRejected, true);
  });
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
  if (0.5f * largest >= kMotionThreshold) {
    motion_counter_ = kMotionHold;
  } else if (motion_counter_ > 0) {
    --motion_counter_;
  }
}

void TZSPUDMProvider::SwitchGyro() {
  const bool wanted = state_ == kStreaming || (state_ == kActive && motion_counter_ != 0);
  if (wanted && !gyro_on_) EnableGyro();
  if (!wanted && gyro_on_) DisableGyro();
}

void TZSPUDMProvider::EnableGyro() {
  gyro_event_.cursor = DeviceMotionGyroRing().newest(EventId::kDeviceMotionGyro);
  gyro_event_.arm();
  bias_event_.arm();
  gyro_on_ = true;
  gyro_state_.setEnabled(true);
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
  const Vector3 rate = kRadiansPerDegree * Vector3{sample.x, sample.y, sample.z};
  const uint64_t time = sample.timestamp;
  const bool saturated = LargestAbs(rate) > kGyroLimit;
  ForActive([&](TZSPUDMClient& client) {
    if (saturated) client.set(dm_status::kGyroSaturated, true);
    client.filter->gyroStep(rate, time);
  });
  gyro_state_.gyroStep(rate, time);
  ForActive([&](TZSPUDMClient& client) { SendSample(client, time); });
}

void TZSPUDMProvider::SendSample(TZSPUDMClient& client, uint64_t time) {
  // The magnetometer-aided sample comes with the course filter.
  if (client.course_capable) return;
  SendSixAxis(client, time);
}

void TZSPUDMProvider::SendSixAxis(TZSPUDMClient& client, uint64_t time) {
  const TZAttitudeFilter& filter = *client.filter;
  client.set(dm_status::kFilterValid,
             filter.initialised() && gyro_state_.hasPrevious() && gyro_state_.accelerometerFull());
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
  client.status &= ~dm_status::kNews;
  client.owner->sendSample(base::BytesOf(sample), base::Micros(time));
}

// What other modules and the host publish.

void TZSPUDMProvider::OnGyroBias() {
  const GyroBiasRecord record = bias_event_.latest();
  if (record.ready == 0) return;
  gyro_state_.setBias({record.bias[0], record.bias[1], record.bias[2]});
  ForActive([&](TZSPUDMClient& client) {
    client.set(dm_status::kBiasValid, true);
    if (record.converged != 0) client.set(dm_status::kBiasConverged, true);
  });
}

void TZSPUDMProvider::OnCompassCalibration() {
  const CalibrationRecord record = calibration_event_.latest();
  ForActive([&](TZSPUDMClient& client) {
    if (!client.course_capable) return;
    client.set(dm_status::kCalibrated, calibration_.level != 0);
    client.set(dm_status::kCalibrationFlag, calibration_flag_ != 0);
  });
  calibration_ = record;
  calibration_flag_ = record.second_flag;
}

void TZSPUDMProvider::OnVisionCompassBias() {
  TZSPUDMContainer::applyVisionBias(vision_bias_event_.latest());
}

void TZSPUDMProvider::OnInput() { input_ = static_cast<uint8_t>(input_event_.latest() & 0xFF); }

void TZSPUDMContainer::applyVisionBias(const VisionCompassBias& record) {
  const auto bias = static_cast<float>(static_cast<double>(record.bias));
  const bool valid = static_cast<double>(record.uncertainty) >= 0.0;
  for (TZSPUDMClient* client = DeviceMotionClients(); client != nullptr; client = client->next) {
    if (!client->vision_bias_correction) continue;
    if (!client->active()) {
      TZ_LOG(1, "[TZSPUDMContainer] Ignoring vision compass bias received while inactive,bias,%f",
             bias);
    } else if (!(std::fabs(bias) <= kLargestBias)) {
      client->set(dm_status::kVisionBiasApplied, false);
    } else {
      client->filter->applyVisionBias(bias, valid);
      client->set(dm_status::kVisionBiasApplied, true);
    }
    client->vision_bias = bias;
  }
}

}  // namespace tz
