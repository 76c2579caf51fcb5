// The motion classifier: turns the accelerometer stream into an activity class once per window of
// 128 samples at 50 Hz (2.56 s), smooths it through the motion-level and two activity state
// machines, and publishes the activity record, the motion state and the step summary. It reads
// the accelerometer only while someone listens to its activity or step outputs.
#pragma once

#include <array>
#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/classifier/TZActivityStateMachine.h"
#include "zizov/motion/classifier/TZClassModel.h"
#include "zizov/motion/classifier/TZClassifierContext.h"
#include "zizov/motion/classifier/TZMotionLevelMachine.h"
#include "zizov/motion/classifier/TZPeriodTracker.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZMotionClassifierPellum2 final : public TZMotionModule {
 public:
  /// `window`: the preprocessing and features of each window.
  TZMotionClassifierPellum2(TZClassifierWindow& window, const TZClassModelData& model);

  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;

  /// One accelerometer sample (for tests and the intake below).
  void intake(const AccelerometerSample& sample);
  const TZActivityStateMachine& machine(int i) const { return i == 0 ? first_ : second_; }
  /// Bits of the selected output's flag byte.
  static constexpr uint8_t kPeriodLocked = 1 << 0;

 private:
  struct Speed {
    float mps = 0;
    uint64_t time = 0;  ///< µs; 0 for none.
  };

  void OnAccelerometer();
  void OnDemand();
  void OnBasebandSpeed();
  void OnClassifierInput() {}
  void MeasureInterval(uint64_t timestamp);
  void ProcessWindow();
  uint32_t Classify(uint64_t now);
  uint8_t EventOfCode(uint32_t code, uint64_t now) const;
  void Accumulate(bool is_static);
  void PostVehicleEvents(uint64_t now);
  void UpdateContext(uint64_t now);
  TZActivityInput InputOf(uint64_t now) const;
  ActivityRecord BuildRecord() const;
  void RunCadence();
  void PublishWindow(uint64_t now);

  TZSPUService* service_ = nullptr;
  TZClassifierWindow& window_;
  TZClassModel model_;
  std::optional<size_t> semi_stationary_, driving_arm_, driving_stowed_;
  TZMotionLevelMachine level_;
  TZActivityStateMachine first_, second_;
  TZCadenceStateMachine cadence_;
  TZPeriodTracker period_;

  TZEventSignal accelerometer_{EventId::kAccelerometer};
  TZEventDemandWatcher activity_demand_{EventId::kActivity};
  TZEventDemandWatcher steps_demand_{EventId::kMotionStateCode};
  TZEventDemandWatcher summary_demand_{EventId::kStepSummary};
  TZEventValue<std::array<std::byte, 5>> baseband_speed_{EventId::kBasebandSpeed};
  TZEventValue<std::array<std::byte, 16>> classifier_input_{EventId::kClassifierInput};
  bool demanded_ = false;

  // Intake.
  uint64_t previous_time_ = 0;
  uint32_t interval_sum_ = 0, interval_count_ = 0;
  uint32_t interval_ = 0;  ///< µs; 0 until measured.
  uint64_t newest_time_ = 0;
  uint64_t windows_done_ = 0;

  // Vehicle accumulators: the newest 24 likelihoods.
  base::Ring<std::array<float, 3>, 24> likelihoods_;
  uint32_t kind2_windows_ = 0;

  // Context.
  TZClassifierContext context_;
  uint32_t speed_source_ = 0;
  uint64_t speed_source_time_ = 0;
  Speed gps_;
  uint64_t last_window_time_ = 0;
  uint8_t vehicle_hint_ = 0;
  uint64_t step_time_ = 0, first_step_time_ = 0;
  uint64_t on_foot_time_ = 0;
  int32_t steps_ = 0;
  uint32_t previous_code_ = 0;
  int32_t code_windows_ = 0;

  // Host settings.
  uint8_t feature_option_ = 0;
  bool consume_speed_ = false;
  int32_t session_override_ = 0;
  int32_t step_length_ = 0;  ///< cm, command 16.
  uint64_t step_length_time_ = 0;
  float step_length_value_ = 0;
  bool forced_motion_ = false, flag_b_ = false;
  bool override_enabled_ = false;
  uint16_t override_value_ = 0;
  bool simulated_ = false;
  TZMachineOutput simulated_output_{};

  ActivityRecord last_record_{};
  bool published_ = false;
};

}  // namespace tz
