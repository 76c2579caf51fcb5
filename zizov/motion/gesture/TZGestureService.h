// "gesture": hosts the lift-to-wake detector and lets the host control it. Raw accelerometer and
// gyro reports feed the detector; actions that the host schedules (start the sensor streams, stop
// them, wake the host) are applied as accelerometer samples arrive, unless the folio cover
// prohibits lift-to-wake; each applied action is reported to the host. A detected lift wakes the
// host. The motion classification gives the detector its on-foot hints.
//
// Reports arrive on the sensor services' loop; host requests, which take that loop's gate, and the
// motion events, which are queued there, touch the detector only on it.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/service/spu.h"
#include "zizov/motion/Shared/Motion/LiftToWake/TZLiftToWakeDetector.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {

/// The payload of the action report.
struct GestureActionReport {
  uint8_t id = 6;
  uint8_t action = 0;
  uint8_t options[2] = {};
  uint8_t forced = 0;
  uint8_t host_awake = 0;
  uint8_t reserved[2] = {};
};
static_assert(sizeof(GestureActionReport) == 8);

class TZGestureService final : public SPUService {
 public:
  static constexpr uint32_t kCommand = 32;
  enum Command : uint8_t { kSchedule = 3, kControl = 5 };
  enum Action : uint8_t { kNone = 0, kWake = 1, kStartStreams = 5, kStopStreams = 6 };
  static constexpr uint32_t kAccelerometerInterval = 10'000, kGyroInterval = 20'000;  ///< µs.
  static constexpr uint32_t kReportFlags = 0x70002;  ///< Wakes, with wake index 7.
  static constexpr uint32_t kProhibitedKey = 214;    ///< Of the folio cover.
  static constexpr size_t kScheduleSlots = 16;       ///< One kept free.

 private:
  struct Scheduled {
    uint8_t action;
    uint64_t due;  ///< µs.
  };

  void systemReady(RunLoop& loop) override;
  Status getReportDescriptor(Reply& reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointPowerChanged(SPUEndpoint& endpoint, bool on) override;

  uint32_t Control(uint8_t mode, uint8_t option);
  uint32_t Schedule(uint8_t action, uint64_t delay);
  static void OnReport(void* refcon, SPUServiceDescriptor* service, const spu::Report& report);
  void TakeGyro(const spu::Report& report);
  void TakeAccelerometer(const spu::Report& report);
  void ServeSchedule(uint64_t now);
  void Apply(uint8_t action, uint8_t option0, uint8_t option1, bool forced);
  bool Prohibited();
  void SetStreams(uint32_t accelerometer, uint32_t gyro, bool activity);
  static void OnDetector(void* refcon, const LiftNotification& notification);
  static void OnAbort(void* refcon, uint8_t reason, uint8_t start_pose, uint8_t end_pose);
  void OnActivity();
  void OnGyroBias();

  TZLiftToWakeDetector detector_;
  RunLoop* loop_ = nullptr;  ///< The sensor services' loop.
  TZSPUServiceInterface accelerometer_, gyroscope_;
  SPUServiceDescriptor* folio_cover_ = nullptr;
  bool host_awake_ = true;
  bool started_ = false;
  uint8_t current_action_ = kNone;
  std::array<Scheduled, kScheduleSlots> schedule_{};
  size_t head_ = 0, tail_ = 0;
  uint8_t active_action_ = kNone;
  uint64_t accelerometer_time_ = 0;
  uint64_t remembered_time_ = 0;  ///< Of the last reset by control mode 5.
  bool hint_active_ = false;
  uint64_t hint_time_ = 0;
  uint32_t previous_code_ = 0, current_code_ = 0;

  TZEventValue<ActivityRecord> activity_event_{EventId::kRawActivity};
  TZEventValue<GyroBiasRecord> bias_event_{EventId::kGyroBias};
};

}  // namespace tz
