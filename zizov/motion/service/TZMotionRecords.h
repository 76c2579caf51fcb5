// The records that motion events carry and that the host's motion commands hold. Multi-byte
// fields are little-endian and unaligned, as they travel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace tz {

/// Host command 6, as the service keeps it.
struct Configure {
  uint8_t code = 6;
  uint8_t enable_activity = 0;
  uint8_t enable_step_counting = 0;
  uint8_t activity_force_code_transition = 0;
  uint8_t step_counting_force_code_transition = 0;
  uint8_t enable_threshold = 0;
  uint8_t enable_on_body_detection = 0;
  uint8_t sticky_isp = 0;
  uint8_t host_fusion = 0;  ///< Runs camera-stabilisation fusion for the host.
  uint8_t isp_mode = 0;
  int8_t log_level = -1;  ///< 255 until the first Configure: log words are not sent.
  base::Le<uint16_t> bias_interval{900};  ///< Seconds between proactive bias runs; 0xFFFF never.
  base::Le<float> fusion_interval;        ///< Seconds; 0 for the camera link's interval.
  base::Le<float> prediction_interval;    ///< Seconds.
  base::Le<float> lag_offset;             ///< Degrees per second.
  uint8_t disable_dynamic_bias = 0;
  uint8_t elevation = 0;
  uint8_t reserved_27 = 0;
  uint8_t send_state = 0;
  base::Le<uint64_t> last_reply_aop_timestamp;
  uint8_t fall_stats_mode = 0;
  uint8_t fall_stats_sensor_recording_active = 0;
  uint8_t simulate_event = 0;
  uint8_t user_study_pressure_data_collection = 0;
  uint8_t detector_enabled = 0;
  uint8_t reserved_42[3] = {};
  uint8_t consume_baseband_speed_in_activity = 0;
};
static_assert(sizeof(Configure) == 46 && offsetof(Configure, bias_interval) == 11 &&
              offsetof(Configure, disable_dynamic_bias) == 25 &&
              offsetof(Configure, last_reply_aop_timestamp) == 29 &&
              offsetof(Configure, consume_baseband_speed_in_activity) == 45);

/// The payload of the service-property event: properties 212 and 213 of the motion service.
struct ServiceProperties {
  uint8_t enabled;
  base::Le<uint32_t> interval;  ///< µs.
};
static_assert(sizeof(ServiceProperties) == 5);

/// One accelerometer sample of the motion service's ring.
struct AccelerometerSample {
  base::Le<float> x, y, z;  ///< g.
  base::Le<uint64_t> timestamp;
};
static_assert(sizeof(AccelerometerSample) == 20);

/// One averaged gyro sample of the gyroscope event's ring.
struct GyroSample {
  base::Le<float> x, y, z;       ///< Degrees per second.
  base::Le<float> temperature;   ///< °C.
  base::Le<uint64_t> timestamp;  ///< µs.
};
static_assert(sizeof(GyroSample) == 24);

/// One gyro sample of the device-motion gyro event's ring.
struct RateSample {
  base::Le<float> x, y, z;  ///< Degrees per second.
  base::Le<uint64_t> timestamp;
};
static_assert(sizeof(RateSample) == 20);

/// The payload of the property-data event (property 214), zero where the host sent less.
struct PropertyData {
  uint8_t charge_state;  ///< 2 while charging.
  base::Le<int64_t> value;
};
static_assert(sizeof(PropertyData) == 9);

/// The payload of the gyro-bias event.
struct GyroBiasRecord {
  base::Le<float> bias[3];  ///< rad/s.
  base::Le<uint64_t> time;  ///< µs.
  base::Le<float> variance_z;
  base::Le<float> uncertainty;  ///< Degrees per second.
  base::Le<float> temperature;  ///< °C.
  uint8_t ready;
  uint8_t converged;
  uint8_t dynamic_estimation_disabled;
  uint8_t worst_case;
  uint8_t updated;
  uint8_t reserved[3];
  base::Le<float> gravity[3];  ///< Unit, g; 0 until known.
};
static_assert(sizeof(GyroBiasRecord) == 52 && offsetof(GyroBiasRecord, ready) == 32);

/// The payload of the activity events: the classifier's record of a window.
struct ActivityRecord {
  base::Le<uint64_t> time;         ///< µs, of the newest accelerometer sample.
  base::Le<uint32_t> code;         ///< Bits 0x303: stationary.
  base::Le<uint32_t> kind;         ///< The classifier's output kind.
  base::Le<uint32_t> steady_tilt;  ///< The motion-level machine's steady-tilt flag.
  base::Le<int32_t> tilt_grade;    ///< The steady tilt's grade, 0 to 2.
  std::byte body[4];
  uint8_t vehicle;  ///< Non-zero: in a vehicle (the second activity machine).
  uint8_t moving;
  uint8_t state_flags;
  std::byte body_tail[9];
  base::Le<uint64_t> timestamp;
  base::Le<uint32_t> other_code;  ///< The first activity machine's vehicle code.
  uint8_t first_vehicle;          ///< The first activity machine's vehicle flag.
  std::byte gap_53[3];
  base::Le<uint32_t> other_kind;
  uint8_t context_flags;
  std::byte gap_61[3];
  base::Le<uint32_t> vehicle_sub_kind;
  base::Le<float> sums[2];  ///< The driving-arm and driving-stowed running sums.
  std::byte tail[12];
  base::Le<uint64_t> context;  ///< Non-zero: the gyro state's context flag.
  std::byte gap_96[8];
  base::Le<uint32_t> override_value;  ///< Host command 34's value while it is enabled.
  std::byte rest[44];
};
static_assert(sizeof(ActivityRecord) == 152 && offsetof(ActivityRecord, steady_tilt) == 16 &&
              offsetof(ActivityRecord, vehicle) == 28 && offsetof(ActivityRecord, moving) == 29 &&
              offsetof(ActivityRecord, timestamp) == 40 &&
              offsetof(ActivityRecord, other_code) == 48 &&
              offsetof(ActivityRecord, first_vehicle) == 52 &&
              offsetof(ActivityRecord, other_kind) == 56 &&
              offsetof(ActivityRecord, context_flags) == 60 &&
              offsetof(ActivityRecord, vehicle_sub_kind) == 64 &&
              offsetof(ActivityRecord, sums) == 68 && offsetof(ActivityRecord, context) == 88 &&
              offsetof(ActivityRecord, override_value) == 104);

/// The payload of the motion-state event, published after every classifier window.
struct MotionStateRecord {
  base::Le<uint32_t> kind;
  base::Le<uint32_t> code;  ///< The selected class code.
  uint8_t moving;
  uint8_t steady_tilt;  ///< The motion-level machine's steady-tilt flag.
  uint8_t vehicle;      ///< The second activity machine's vehicle flag.
  uint8_t reserved;
  base::Le<int32_t> count;       ///< Consecutive windows with this code; 0 before the first.
  base::Le<uint64_t> timestamp;  ///< µs, of the newest accelerometer sample.
  std::byte rest[88];
};
static_assert(sizeof(MotionStateRecord) == 112 && offsetof(MotionStateRecord, count) == 12 &&
              offsetof(MotionStateRecord, timestamp) == 16);

/// The payload of the compass-calibration event. The calibrated field, in units of the fitted
/// field magnitude, is matrix x raw + linear; an axis's hard-iron offset is -linear / its diagonal.
/// Quality words are 0 to 1; residuals and offsets are in µT unless marked relative.
struct CalibrationRecord {
  base::Le<float> quality;
  base::Le<float> fit_quality;
  base::Le<float> radius_error;  ///< Relative to the expected magnitude; -1 without one.
  base::Le<float> rms_residual;  ///< µT; FLT_MAX when not fitted.
  base::Le<float> coverage;      ///< The fraction of a full turn that the samples span.
  base::Le<float> spread;        ///< 1 - the mean resultant length of the sample directions.
  base::Le<float> weight;        ///< The samples that the calibration stands for.
  base::Le<float> residual;      ///< Mean squared relative residual; FLT_MAX when not fitted.
  uint8_t valid;                 ///< 1 for a fitted or seeded calibration.
  uint8_t level;                 ///< 0 none; 2 and 5 the quality's mode; 4 provisional.
  std::byte gap[2];
  base::Le<float> direction[3];  ///< The mean calibrated field direction, unit.
  base::Le<float> matrix[9];     ///< Row by row; the axis scales on the diagonal.
  base::Le<float> linear[3];
  uint8_t first_flag;   ///< Seeded by the host.
  uint8_t second_flag;  ///< Checked against a field magnitude that the host gave.
  uint8_t third_flag;   ///< The magnetometer reports its high range.
  std::byte reserved[5];
  base::Le<uint64_t> time;  ///< µs: when the calibration was fitted or taken.
  uint8_t confidence;       ///< 1 when enough candidates agree with it.
  std::byte reserved2[3];
  base::Le<float> temperature_bounds[2];  ///< °C since the last publication: lowest, highest.
  base::Le<uint32_t> samples;             ///< Field samples since the last publication.
};
static_assert(
    sizeof(CalibrationRecord) == 128 && offsetof(CalibrationRecord, rms_residual) == 12 &&
    offsetof(CalibrationRecord, residual) == 28 && offsetof(CalibrationRecord, level) == 33 &&
    offsetof(CalibrationRecord, direction) == 36 && offsetof(CalibrationRecord, matrix) == 48 &&
    offsetof(CalibrationRecord, linear) == 84 && offsetof(CalibrationRecord, second_flag) == 97 &&
    offsetof(CalibrationRecord, time) == 104 && offsetof(CalibrationRecord, confidence) == 112);

/// The payload of the step summary event.
struct StepSummaryRecord {
  std::byte fields[72];
};
static_assert(sizeof(StepSummaryRecord) == 72);

/// The payload of the step-count event: the pedometer's record.
struct StepCountRecord {
  base::Le<uint32_t> count;    ///< Steps since start.
  base::Le<uint16_t> cadence;  ///< Steps per minute over the last window.
  std::byte reserved_6[2];
  base::Le<uint64_t> time;  ///< µs, of the summary's window.
  base::Le<uint32_t> window_steps;
  base::Le<uint16_t> reserved_20;
  std::byte reserved_22[10];
  base::Le<uint64_t> first_step;  ///< µs; 0 before the first step.
  std::byte reserved_40[16];
  base::Le<uint32_t> reserved_56;
  std::byte reserved_60[4];
  base::Le<uint32_t> reserved_64;
  std::byte reserved_68[4];
};
static_assert(sizeof(StepCountRecord) == 72 && offsetof(StepCountRecord, time) == 8 &&
              offsetof(StepCountRecord, first_step) == 32 &&
              offsetof(StepCountRecord, reserved_64) == 64);

/// The payload of the step-extras event: the elevation module's newest smoothed pressure, which
/// the motion service keeps for the step-count report.
struct StepExtras {
  // The block that the report carries whole.
  base::Le<float> pressure;     ///< Pa, smoothed and temperature-corrected.
  base::Le<float> elevation;    ///< m above the standard sea-level pressure.
  base::Le<uint64_t> time;      ///< µs: the smoothing window's centre, or the sample's.
  uint8_t windowed;             ///< 1: the window's average; 0: the low-pass.
  base::Le<uint16_t> window;    ///< Samples in the smoothing window; 0 while the rate is unknown.
  base::Le<uint16_t> altitude;  ///< m, signed; 0x7FFF when invalid.
  base::Le<float> noise;        ///< Pa, the spread; -1 when stale.
  base::Le<int32_t> temperature_tenths;  ///< °C x 10.
  std::byte reserved[3];
};
static_assert(sizeof(StepExtras) == 32 && offsetof(StepExtras, windowed) == 16 &&
              offsetof(StepExtras, noise) == 21);

}  // namespace tz
