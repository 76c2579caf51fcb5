// The device-motion provider: the one module behind the device-motion services. It takes the
// accelerometer, the 200 Hz gyro, the magnetometer, the gyro bias and the compass calibration off
// their motion events, keeps the gyro state that every client's filter reads, runs the gyro only
// while a client streams or the device moves, and after each gyro sample hands every active client
// a sample of its kind.
//
// Everything here runs on the "tza" loop.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZDisturbanceDetector.h"
#include "zizov/motion/Shared/Motion/fusion/TZGyroState.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/modules/TZSensorFeeds.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUDMClient.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {

/// The payload of the vision-compass-bias event: command 35.
struct VisionCompassBias {
  uint8_t code;
  base::Le<double> bias;         ///< Degrees.
  base::Le<double> uncertainty;  ///< Degrees; negative for none.
};
static_assert(sizeof(VisionCompassBias) == 17);

/// The payload of the GPS-speed event: command 5.
struct GpsSpeedRecord {
  uint8_t code;
  uint8_t type;  ///< 1: a location fix.
  std::byte reserved[2];
  base::Le<int32_t> speed;              ///< 2^-24 m/s.
  base::Le<int32_t> speed_uncertainty;  ///< 2^-24 m/s.
  base::Le<float> course;               ///< Degrees.
  base::Le<float> course_uncertainty;   ///< Degrees.
  base::Le<float> age;                  ///< Seconds.
};
static_assert(sizeof(GpsSpeedRecord) == 24 && offsetof(GpsSpeedRecord, course) == 12);

/// Applies a vision compass bias to the clients that asked for the correction.
class TZSPUDMContainer {
 public:
  static constexpr float kLargestBias = 180.0f;  ///< Degrees.
  static void applyVisionBias(const VisionCompassBias& bias);
};

class TZSPUDMProvider final : public TZMotionModule {
 public:
  enum State : uint8_t { kIdle = 0, kActive = 1, kStreaming = 2 };
  enum Quiescence : uint8_t { kInMotion = 0, kStill = 1, kGyroOff = 2 };
  static constexpr uint32_t kGyroInterval = 5000;  ///< µs.
  static constexpr uint32_t kRotationDecimation = 1, kPartialStatisticsSamples = 32;
  static constexpr uint32_t kMotionHold = 100;  ///< Accelerometer samples of gyro after a shake.
  static constexpr float kMotionThreshold = 0.01f;        ///< g, half the four-sample change.
  static constexpr float kAccelerometerLimit = 6.4f;      ///< g.
  static constexpr float kGyroLimit = 27.92f;             ///< rad/s.
  static constexpr float kGyroOffQuiescentNoise = 5e-9f;  ///< (rad/s)^2.
  static constexpr float kStillQuiescentNoise = 1e-4f;    ///< (rad/s)^2.
  static constexpr float kFieldLimit = 2400.0f;           ///< µT, 4800 in the wide range.
  static constexpr uint32_t kWideRangeProperty = 216;
  static constexpr float kFieldTimeConstant = 0.007957747f, kFieldStep = 0.01f;  ///< s.
  static constexpr float kTrustedQuality = 0.6f;
  static constexpr uint8_t kFullCalibration = 5;
  static constexpr uint8_t kCourseClientMode = 2;
  static constexpr float kLargestHeadingAccuracy = 180.0f;  ///< Degrees.

  void start(RunLoop& loop, TZSPUService& service) override;
  /// After any client changed.
  void reconfigure();
  /// The course-capable parts of a client that becomes active.
  void prepareClient(TZSPUDMClient& client);
  TZGyroState& gyroState() { return gyro_state_; }
  State state() const { return state_; }

 private:
  template <typename F>
  void ForActive(F&& f);
  void OnAccelerometer();
  void TakeAccelerometer(const AccelerometerSample& sample);
  void TrackMotion();
  void SwitchGyro();
  void EnableGyro();
  void DisableGyro();
  void QuiescentUpdates(uint64_t time);
  void OnGyro();
  void TakeGyro(const RateSample& sample);
  void SendSample(TZSPUDMClient& client, uint64_t time);
  void SendSixAxis(TZSPUDMClient& client, uint64_t time);
  void SendMagnetic(TZSPUDMClient& client, uint64_t time);
  void OnMagnetometer();
  void TakeField(const MagnetometerSample& sample);
  Vector3 Calibrated(const Vector3& raw) const;
  bool Undisturbed() const;
  void FieldUpdates();
  void OnGpsSpeed();
  void OnRawActivity();
  void OnGyroBias();
  void OnCompassCalibration();
  void OnVisionCompassBias();
  void OnInput();

  TZSPUService* service_ = nullptr;
  State state_ = kIdle;
  bool magnetometer_client_ = false;
  bool gyro_on_ = false;
  uint32_t motion_counter_ = 0;
  Quiescence quiescence_ = kGyroOff;
  uint64_t quiescent_time_ = 0;
  uint32_t gyro_interval_ = 0;  ///< µs; 0 while the gyro is off.
  uint8_t input_ = 0;           ///< The device-motion input event's low byte.
  Vector3 accelerometer_{};     ///< g, the newest sample.
  CalibrationRecord calibration_{};
  uint8_t calibration_flag_ = 0;
  TZGyroState gyro_state_;
  bool wide_range_ = false;  ///< The magnetometer reports up to 4800 µT.
  TZVectorLowPass field_low_pass_;
  TZDisturbanceDetector detector_;
  GpsSpeedRecord fix_{};

  TZEventSignal accelerometer_event_{EventId::kAccelerometer};
  TZEventSignal gyro_event_{EventId::kDeviceMotionGyro};
  TZEventValue<GyroBiasRecord> bias_event_{EventId::kGyroBias};
  TZEventValue<CalibrationRecord> calibration_event_{EventId::kCompassCalibration};
  TZEventValue<VisionCompassBias> vision_bias_event_{EventId::kVisionCompassBias};
  TZEventValue<uint16_t> input_event_{EventId::kVehicleState};
  TZEventSignal magnetometer_event_{EventId::kMagnetometer};
  TZEventValue<GpsSpeedRecord> gps_event_{EventId::kGpsSpeed};
  TZEventValue<ActivityRecord> activity_event_{EventId::kRawActivity};
};

}  // namespace tz
