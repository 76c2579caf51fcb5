// The hub's estimate of the gyroscope bias: a temperature model's prediction plus the deviation
// that the bias filter learns from still periods. Samples come from the averaged gyro ring;
// the estimate goes out on the gyro-bias event while it is demanded and gravity is known.
//
// An estimation period begins at the first sample after a gap of a second and ends one second
// after the last sample, with reports 18 and 17. All of it runs on the motion run loop.
#pragma once

#include <cfloat>
#include <cstdint>

#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/bytes.h"
#include "zizov/motion/Shared/Motion/bias/TZGyroBiasFilter.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZSPUService;

class TZGyroBiasEstimator {
 public:
  enum RunState : uint8_t { kIdle = 0, kConvergedRun = 3, kMovedRun = 4, kTimedOutRun = 5 };

  /// Subscribes on `loop` and cold-starts.
  void startEstimator(RunLoop& loop, TZSPUService& service);
  /// Commands 4 (battery) and 6 (Configure); others are left to the model.
  void estimatorCommand(spu::Bytes command);

  const TZGyroBiasFilter& filter() const { return filter_; }

 protected:
  ~TZGyroBiasEstimator() = default;

  virtual void setModelBias(const Vector3& tbias, bool unreliable, float error);
  virtual void resetFit();
  virtual void shiftBias(const Vector3& delta);
  /// Evaluates the model when it has a fit and a temperature.
  virtual void evaluateModel() = 0;

  bool hasTemperature() const { return has_temperature_; }
  float temperature() const { return temperature_; }

 private:
  void OnGyro();
  void Process(const GyroSample& sample);
  void StartPeriod(uint64_t time);
  void TrackTemperature(float temperature);
  void Learn(const Vector3& rate, uint64_t time, uint64_t previous);
  void FeedGyro(uint64_t time);
  void PublishRecord();
  void OnTimer();
  void SendReports();
  void OnAccelerometer();
  void OnDemand();
  void OnInterval();
  void OnActivity();
  void RunProactive(uint32_t code, uint64_t time);
  void TrackRelaxedMean(uint32_t code, uint64_t time);
  void OnPropertyData();
  void Battery(uint8_t charging, uint8_t connected);
  void ApplyConfigure(const Configure& configure);
  void ColdReset();
  void RefreshGyroSubscription();
  bool active() const { return proactive_ || demanded_; }

  TZSPUService* service_ = nullptr;
  uint64_t period_start_ = 0;
  uint64_t last_sample_ = 0;
  uint64_t first_sample_ = 0;
  float last_temperature_ = 0.0f;
  uint32_t gyro_interval_ = 0;
  uint8_t state_ = kIdle;
  bool updated_ = false;         ///< A zero-velocity update in this period.
  bool record_updated_ = false;  ///< One since the last record.
  bool proactive_ = false;
  bool proactive_ran_ = false;
  uint64_t proactive_start_ = 0;
  uint64_t proactive_run_time_ = 0;
  bool demanded_ = false;
  bool battery_connected_ = false;
  bool coexistence_possible_ = false;
  bool coexistence_cloaked_ = false;
  bool relaxed_mean_ = false;
  uint64_t still_since_ = 0;
  bool still_seen_ = false;
  uint32_t last_activity_code_ = 0;
  uint64_t proactive_interval_ = 900'000'000;
  bool never_proactive_ = false;
  // The temperature range of the period; the first sample seeds both ends.
  float minimum_temperature_ = FLT_MAX;
  float maximum_temperature_ = 1.17549435e-38f;
  bool range_seeded_ = false;
  bool ready_warned_ = false;
  Vector3 period_dbias_{};
  TZBiasWindow windows_[3];
  TZGyroBiasFilter filter_;
  TZVectorLowPass gravity_low_pass_;
  uint32_t gravity_samples_ = 0;
  Vector3 gravity_{};
  bool gravity_valid_ = false;
  bool has_temperature_ = false;
  float temperature_ = 0.0f;

  TZEventSignal accelerometer_{EventId::kAccelerometer};
  TZEventSignal gyro_{EventId::kGyroscope};
  TZEventValue<uint32_t> interval_{EventId::kGyroInterval};
  TZEventValue<ActivityRecord> activity_{EventId::kRawActivity};
  TZEventValue<PropertyData> property_data_{EventId::kPropertyData};
  TZEventDemandWatcher demand_{EventId::kGyroBias};
  TimeoutEventSource timer_;
};

}  // namespace tz
