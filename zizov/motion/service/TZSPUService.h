// "tza": the service through which the host drives the motion library. Host commands (opcode 32)
// are checked against their exact length, queued, and run one by one on the "tza" run loop, where
// the service takes its own and then offers each to every motion module. Results of the modules
// come back on motion events and leave as event reports (type 196).
#pragma once

#include <array>
#include <cstdint>

#include "base/bits.h"
#include "base/ring.h"
#include "kernel/core/lock.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/motion/elevation/TZElevationRecords.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/events/TZMotionLog.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {

class TZSPUService final : public SPUService {
 public:
  enum HostState : uint32_t { kAsleep = 0, kWaking = 1, kAwake = 2 };
  static constexpr size_t kQueueSlots = 6, kSlotBytes = 248;

  TZSPUService();

  /// A report of the motion service: type 196, flags `flags` (1 unless a Part says otherwise).
  void sendReport(spu::Bytes payload, uint32_t flags = 1);
  template <typename T>
    requires(!std::is_convertible_v<const T&, spu::Bytes>)
  void sendReport(const T& record, uint32_t flags = 1) {
    sendReport(base::BytesOf(record), flags);
  }
  /// A module asks to wake the host, reason 1 to 9.
  void wake(uint8_t reason);
  bool hostAwake();
  const Configure& configuration() const { return configuration_; }
  RunLoop* loop() const { return loop_; }
  /// The loop on which the sensor services run.
  RunLoop* sensorLoop() const { return sensor_loop_; }
  TZSPUServiceInterface accelerometer() const { return accelerometer_; }
  TZSPUServiceInterface gyroscope() const { return gyroscope_; }
  /// The accelerometer ring that the accelerometer event's subscribers read.
  TZSampleRing<AccelerometerSample, 128>& accelerometerRing() { return accelerometer_ring_; }

  bool matches(uint32_t page, uint32_t usage) const override {
    return page == 0xFF0C && usage == 1;
  }

 private:
  /// A report of one code and up to seven bytes.
  struct ShortReport {
    uint8_t code;
    uint8_t value[7] = {};
  };
  static constexpr uint8_t kConfigureRefused = 6, kWakeReport = 8, kOnBodyStateReport = 13,
                           kMotionStateCodeReport = 28;
  /// Bits of `reported_`: what has been reported at least once, and is replayed on request.
  static constexpr base::Bit kActivityReported{0}, kStepCountReported{1}, kStateEchoReported{2},
      kOnBodyReported{3};

  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status notify(uint32_t flags, Bytes data, Context, spu::ReplyCallback reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointPowerChanged(SPUEndpoint&, bool on) override;
  void sensorRateChanged(uint32_t argument, Bytes rate, Context context) override;

  Status processCommand(uint32_t opcode, Bytes in, Reply& reply);
  bool ExecuteCommands();
  void Execute(spu::Bytes command);
  void RunConfigure(const Configure& configure);
  void RunOverride(uint8_t enabled, uint8_t value);
  void RunAlarm(spu::Bytes command);
  void SendState();
  void SendMotionState(bool forced);
  void SendCoexistence(bool forced);
  void SendBasebandMessage(uint8_t kind, uint8_t value);
  void DrainLog();
  void OnActivity();
  void OnMotionStateCode();
  void OnStepCount();
  void OnStepExtras();
  /// The elevation summary is wanted while the host enables elevation; the elevation module
  /// reports to the host itself.
  void OnElevation() {}
  void SendActivity(const ActivityRecord& record);
  void SendStepCount(const StepCountRecord& record);
  void OnMotionState();
  void OnSystemNotification();
  void OnOnBodyState();
  void OnCompassCalibration();
  void OnAccelerometerDemand();
  static void OnAccelerometerReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  /// The baseband's speed packets: {"A", speed-source word and three bytes}.
  static constexpr size_t kSpeedPacketBytes = 5;
  [[nodiscard]] spu::Status ListenToBasebandSpeed();
  static void OnBasebandSpeed(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  static void SendLogReport(void* refcon, const log::LogReport& report);

  // Host state, under the service lock.
  mrl_lock lock_{};
  HostState host_state_ = kAwake;
  bool ready_ = false;
  Configure configuration_{};
  std::array<std::byte, 48> state_echo_{};
  bool gpio_override_ = false;
  uint32_t gpio_override_value_ = 1;
  uint32_t motion_state_ = 1;
  uint32_t last_motion_state_ = 0;
  uint16_t link_configuration_ = 0;
  bool coexistence_override_ = false;
  uint8_t coexistence_override_value_ = 0;
  uint8_t last_coexistence_ = 0;
  uint8_t coexistence_default_ = 0;
  bool coexistence_sent_override_ = false;
  uint8_t reported_ = 0;
  uint16_t last_motion_code_ = 0;
  ActivityRecord last_activity_{};
  bool property_212_ = false;
  uint32_t property_213_ = 5000;
  RunLoop* loop_ = nullptr;
  RunLoop* sensor_loop_ = nullptr;
  TZSPUServiceInterface accelerometer_, gyroscope_, mms_;
  RunLoopEventSource log_drain_;

  // The command queue, under its own lock.
  mrl_lock queue_lock_{};
  RunLoopEventSource queue_source_;
  base::Ring<std::array<std::byte, kSlotBytes>, kQueueSlots> queue_;

  TZEventValue<ActivityRecord> activity_{EventId::kActivity};
  TZEventValue<uint16_t> motion_state_code_{EventId::kMotionStateCode};
  TZEventValue<StepCountRecord> step_count_{EventId::kStepCount};
  TZEventValue<StepExtras> step_extras_event_{EventId::kStepExtras};
  TZEventValue<TZElevationSummary> elevation_{EventId::kElevation};
  StepCountRecord last_step_count_{};
  StepExtras step_extras_{.altitude = 0x7FFF, .noise = -1.0f};
  uint32_t activity_sequence_ = 0, step_sequence_ = 0;
  TZEventValue<MotionStateRecord> motion_state_event_{EventId::kMotionState};
  TZEventValue<std::array<uint32_t, 3>> system_notification_{EventId::kSystemNotification};
  TZEventValue<CalibrationRecord> compass_calibration_{EventId::kCompassCalibration};
  TZEventValue<uint64_t> on_body_state_{EventId::kOnBodyState};
  TZSampleRing<AccelerometerSample, 128> accelerometer_ring_;
  TZEventDemandWatcher accelerometer_demand_{EventId::kAccelerometer};

  bool stationary_ = false;
  uint8_t stationary_tag_ = 0;
  uint8_t stationary_interval_tag_ = 0;
  uint64_t stationary_start_ = 0;
};

}  // namespace tz
