// The elevation module: smooths the pressure feed into an elevation, and at every classifier
// window adds it with the window's steps to the flight detector and the climb tracker, publishes
// the elevation summary and tells the host of a new ascended total. It reads pressure only while
// the summary is demanded and the device has not been still for a minute.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zizov/motion/elevation/TZClimbTracker.h"
#include "zizov/motion/elevation/TZElevationRecords.h"
#include "zizov/motion/elevation/TZFlightDetector.h"
#include "zizov/motion/elevation/TZPressureSmoother.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZElevationModule final : public TZMotionModule {
 public:
  static constexpr uint64_t kStillStop = 60'000'000;     ///< µs still before pressure stops.
  static constexpr uint64_t kWakeSpacing = 179'999'999;  ///< µs between wakes for a report.
  static constexpr uint32_t kVehicleWindows = 123;
  static constexpr uint8_t kWakeReason = 6;

  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;

  const TZClimbTracker& climb() const { return climb_; }

 private:
  void OnDemand();
  void OnPressure();
  void OnActivity();
  void OnSummary();
  void UpdatePressure();
  void PublishSmoothed() const;
  uint16_t Altitude() const;
  uint32_t Flags(uint32_t code);
  TZElevationSummary Summary() const;
  void Report(uint64_t now);
  static void FireFloor(void* context, uint32_t trigger);

  TZSPUService* service_ = nullptr;
  TZPressureSmoother smoother_;
  TZFlightDetector flights_;
  TZClimbTracker climb_;
  TZEventSignal pressure_{EventId::kPressure};
  TZEventValue<ActivityRecord> activity_{EventId::kRawActivity};
  TZEventValue<TZStepSummary> step_summary_{EventId::kStepSummary};
  TZEventDemandWatcher demand_{EventId::kElevation};
  bool demanded_ = false;

  std::optional<TZSmoothedPressure> latest_;
  uint32_t code_ = 0;
  uint32_t vehicle_countdown_ = 0;
  uint64_t still_since_ = 0;  ///< µs; 0 while moving.
  bool stopped_ = false;      ///< Still for a minute: no pressure processing.

  // Host settings.
  int32_t altitude_reference_ = 0;  ///< m, command 15.
  bool calibrated_ = false;         ///< Configure byte 26: the altitude is reported.

  // What the host was last told.
  bool reported_ = false;
  bool reported_awake_ = false;
  uint32_t reported_ascended_ = 0;
  std::array<uint32_t, 2> reported_floors_{};
  uint64_t last_wake_ = 0;
};

}  // namespace tz
