// The compass-calibration module: it selects magnetometer samples while the handset turns, fits
// the hard-iron offset and axis scales to them, and lets the calibration decision publish the
// current calibration on the compass-calibration event. The host seeds a calibration
// (command 37), resets it (command 20) and gives the local field magnitude (command 17).
#pragma once
#include <cstdint>

#include "zizov/motion/Shared/Motion/compass/TZCompassCalibrationMachine.h"
#include "zizov/motion/Shared/Motion/compass/TZFieldSampler.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/modules/TZSensorFeeds.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZCompassCalibration final : public TZMotionModule,
                                   private TZCompassCalibrationMachine::Owner {
 public:
  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;

  const TZCompassCalibrationMachine& machine() const { return machine_; }

 private:
  /// Fits run once this many samples are in and again after this many more.
  static constexpr size_t kLeastSamples = 256, kFitBatch = 128;
  static constexpr uint32_t kLargestOutliers = 50;
  static constexpr float kLeastCoverage = 0.92f, kLargestResidual = 0.001f;
  /// A fit whose directions agree this much shares one direction.
  static constexpr float kDirectionalSpread = 0.5f;

  void OnMagnetometer();
  void OnAccelerometer();
  void OnActivity();
  void Take(const MagnetometerSample& sample);
  void MaybeFit(uint64_t time);
  void Fit(uint64_t time);
  void Seed(spu::Bytes command);
  void ResetBounds();

  void publish(const CalibrationRecord& record) override;
  void restarted(uint64_t time) override;

  TZEventSignal magnetometer_event_{EventId::kMagnetometer};
  TZEventSignal accelerometer_event_{EventId::kAccelerometer};
  TZEventValue<ActivityRecord> activity_event_{EventId::kRawActivity};
  TZSPUService* service_ = nullptr;
  TZFieldSampler sampler_;
  TZCompassCalibrationMachine machine_{sampler_};
  TZVectorLowPass field_low_pass_;   ///< Every 0.2 s, the field that decisions are checked on.
  TZVectorLowPass sample_low_pass_;  ///< The samples that the fit gets.
  float temperature_bounds_[2] = {};
  uint32_t samples_ = 0;
  uint8_t magnitude_given_ = 0;
  uint8_t wide_range_ = 0;
  uint8_t in_vehicle_ = 0;
};

}  // namespace tz
