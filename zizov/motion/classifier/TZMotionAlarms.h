// Motion alarms: up to 22 one-shot triggers, each firing once its motion condition has held for
// a host-given duration. Conditions are read off the motion-state record of every classifier
// window; a firing sends alarm report 5 and wakes the host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "zizov/motion/classifier/TZAlarmConditions.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZMotionAlarms final : public TZMotionModule {
 public:
  static constexpr uint32_t kTriggers = TZAlarmConditions::kTriggers;
  static constexpr uint64_t kNever = TZAlarmConditions::kNever;
  /// Fired by the elevation module's floor segments.
  static constexpr uint32_t kFloorStart = 20, kFloorEnd = 21;

  void start(RunLoop& loop, TZSPUService& service) override;
  /// Host command 3's effect on the table; false for a trigger out of range.
  bool arm(uint32_t trigger, uint64_t duration);
  bool clear(uint32_t trigger);
  /// One motion-state record.
  void update(const MotionStateRecord& record);
  /// Triggers 20 and 21: fires when armed, with a held time of 0.
  void fireFloor(uint32_t trigger);

 private:
  struct AlarmReport {
    uint8_t code = 5;
    uint8_t awake;
    uint8_t reserved[2] = {};
    base::Le<uint32_t> trigger;
    base::Le<uint64_t> held;  ///< µs.
  };
  static_assert(sizeof(AlarmReport) == 16);

  void OnMotionState();
  void Fire(uint32_t trigger, uint64_t held);

  TZSPUService* service_ = nullptr;
  TZEventValue<MotionStateRecord> state_{EventId::kMotionState};
  TZAlarmConditions conditions_;
  std::array<std::atomic<uint64_t>, kTriggers> duration_{};
  std::array<bool, 2> floor_flags_{};
};

/// The image's alarm module.
TZMotionAlarms& MotionAlarms();

}  // namespace tz
