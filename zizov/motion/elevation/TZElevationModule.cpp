/*
 * Joins the pressure, activity and step events into one elevation summary and a host report.
 * Demand and activity together decide whether pressure is read, and pressure events only refresh
 * latest_. The step summary is the clock: each one that arrives while there is demand and an
 * elevation feeds the detectors, then publishes, then reports. stopped_ links these paths, as it
 * halts the pressure feed, holds back the detectors and invalidates the altitude.
 */
#include "zizov/motion/elevation/TZElevationModule.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/classifier/TZMotionAlarms.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZSensorFeeds.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

constexpr uint32_t kStillBit = 1;

/// The class codes of the on-foot and unknown classes, in which floors are counted.
bool OnFootCode(uint32_t code) { return code == 0 || code == 15 || code == 16 || code == 24; }

}  // namespace

void TZElevationModule::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  smoother_.compensation().setTable(PressureCompensationTable());
  flights_.segment().setTrigger(&TZElevationModule::FireFloor, this);
  pressure_.subscribeOn<&TZElevationModule::OnPressure>(loop, this);
  activity_.subscribeOn<&TZElevationModule::OnActivity>(loop, this);
  activity_.listen();
  step_summary_.subscribeOn<&TZElevationModule::OnSummary>(loop, this);
  demand_.watchOn<&TZElevationModule::OnDemand>(loop, this);
}

void TZElevationModule::FireFloor(void*, uint32_t trigger) { MotionAlarms().fireFloor(trigger); }

void TZElevationModule::OnDemand() {
  demanded_ = demand_.demandCount() > 0;
  // The classifier runs for the summary's steps while the summary is wanted.
  step_summary_.set(demanded_);
  UpdatePressure();
}

void TZElevationModule::UpdatePressure() {
  const bool wanted = demanded_ && !stopped_;
  // OnActivity calls this for every record, so an unchanged state must return here; arming again
  // would move the cursor and skip unread samples.
  if (wanted == pressure_.armed()) return;
  if (wanted) {
    // Samples that gathered while the feed was off are passed over.
    pressure_.cursor = PressureSampleRing().newest(EventId::kPressure);
    pressure_.arm();
  } else {
    pressure_.disarm();
  }
}

void TZElevationModule::OnPressure() {
  bool smoothed = false;
  PressureSampleRing().read(EventId::kPressure, pressure_.cursor, [&](const PressureSample& s) {
    latest_ = smoother_.add(s.pressure, s.temperature, s.timestamp);
    smoothed = true;
  });
  // Outside the pressure event's lock; subscribers keep only the newest value.
  if (smoothed) PublishSmoothed();
}

// The newest smoothed value goes to the step-extras subscribers, which carry it in the step
// report.
void TZElevationModule::PublishSmoothed() const {
  if (!latest_) return;
  const StepExtras extras{.pressure = latest_->pascal,
                          .elevation = latest_->elevation,
                          .time = latest_->time,
                          .windowed = static_cast<uint8_t>(latest_->windowed),
                          .window = static_cast<uint16_t>(smoother_.window()),
                          .altitude = Altitude(),
                          .noise = latest_->noise,
                          .temperature_tenths = latest_->temperature_tenths,
                          .reserved = {}};
  Publish(EventId::kStepExtras, extras);
}

// Signed metres in the u16 field; 0x7FFF stays the invalid mark.
uint16_t TZElevationModule::Altitude() const {
  if (!calibrated_ || stopped_ || !latest_) return 0x7FFF;
  const double metres = std::round(static_cast<double>(latest_->elevation) + altitude_reference_);
  // The upper limit of 32766 keeps a real altitude from reading as the invalid mark. An elevation
  // of 12.4 m with a reference of -20 gives -7.6, rounds to -8 and is sent as 0xFFF8.
  const int16_t signed_metres =
      std::clamp<int16_t>(base::SaturateCast<int16_t>(metres), -32767, 32766);
  return static_cast<uint16_t>(signed_metres);
}

void TZElevationModule::OnActivity() {
  const ActivityRecord record = activity_.latest();
  code_ = record.code;
  // Each vehicle record restarts the countdown, so the flag stays on for the next 123 calls of
  // Flags after the last one.
  if ((code_ & class_code::kVehicle) != 0) vehicle_countdown_ = kVehicleWindows;
  const uint64_t time = record.time;
  if ((code_ & kStillBit) != 0 && record.vehicle == 0) {
    // Zero means moving, so a still period that begins at time 0 is stored as 1.
    if (still_since_ == 0) still_since_ = std::max<uint64_t>(time, 1);
    if (!stopped_ && time - still_since_ > kStillStop) {
      // Set before PublishSmoothed, because Altitude gives 0x7FFF only once this is true. It also
      // limits the log line and the extra publication to once per still period.
      stopped_ = true;
      TZ_LOG(1, "Elevation: still, pressure stopped");
      PublishSmoothed();  // The altitude is no longer valid.
    }
  } else {
    // A single record that is not still, or that has a vehicle, ends the stop and restarts the
    // full minute.
    still_since_ = 0;
    stopped_ = false;
  }
  UpdatePressure();
}

// Uses up one step of the vehicle countdown per call, so it must run once per summary. Summary
// leaves the flags out for that reason: Report calls it a second time.
uint32_t TZElevationModule::Flags(uint32_t code) {
  uint32_t flags = 0;
  if (!OnFootCode(code)) flags |= elevation_flag::kNotOnFoot;
  if (vehicle_countdown_ > 0) {
    flags |= elevation_flag::kVehicleRecently;
    --vehicle_countdown_;
  }
  return flags;
}

void TZElevationModule::OnSummary() {
  if (!demanded_ || !latest_) return;
  const TZStepSummary steps = step_summary_.latest();
  const uint32_t flags = Flags(code_);
  // While stopped, latest_ holds an old elevation, so the detectors are not fed; the summary and
  // the report still go out with the totals so far.
  if (!stopped_) {
    (void)flights_.add(latest_->elevation, steps.time, steps, static_cast<uint16_t>(flags));
    climb_.add(latest_->elevation, steps.count, steps.time);
  }
  TZElevationSummary summary = Summary();
  summary.flags = flags;
  Publish(EventId::kElevation, summary);
  Report(steps.time);
}

TZElevationSummary TZElevationModule::Summary() const {
  TZElevationSummary s;
  s.floors_up = flights_.segment().floors(TZFloorSegment::kUp);
  s.floors_down = flights_.segment().floors(TZFloorSegment::kDown);
  s.elevation = latest_ ? latest_->elevation : 0;
  s.direction = climb_.state();
  s.altitude = Altitude();
  const auto& history = flights_.stepHistory();
  // The ratio stays 0 without a positive newest rate, which is the divisor. Rates of 1, 2 and 2.4
  // have a mean of 1.8 and give 0.75.
  if (!history.empty() && history.back().rate > 0) {
    float sum = 0;
    for (size_t i = 0; i < history.size(); ++i) sum += history[i].rate;
    s.step_rate_ratio = sum / static_cast<float>(history.size()) / history.back().rate;
  }
  return s;
}

// The host hears of a new ascended total or floor count, and of its own waking; asleep, it is
// woken for it at most every three minutes.
void TZElevationModule::Report(uint64_t now) {
  const bool awake = service_->hostAwake();
  const uint32_t ascended = climb_.ascended();
  const TZElevationSummary s = Summary();
  const std::array<uint32_t, 2> floors{s.floors_up, s.floors_down};
  // Altitude, climb rate and direction are not compared, so a change in them alone sends nothing;
  // they travel with the next report.
  if (reported_ && awake == reported_awake_ && ascended == reported_ascended_ &&
      floors == reported_floors_) {
    return;
  }
  reported_ = true;
  reported_awake_ = awake;
  reported_ascended_ = ascended;
  reported_floors_ = floors;
  ElevationReport report;
  report.host_awake = awake;
  report.altitude = s.altitude;
  report.ascended = ascended;
  report.floors_up = s.floors_up;
  report.floors_down = s.floors_down;
  report.climb_rate = climb_.rate();
  report.direction = static_cast<int8_t>(s.direction);
  service_->sendReport(report);
  // Only the wake is spaced out; the report has already been sent.
  if (!awake && now - last_wake_ > kWakeSpacing) {
    last_wake_ = now;
    service_->wake(kWakeReason);
  }
}

// These settings are only stored. A new reference or calibration shows when the altitude is next
// published or reported.
void TZElevationModule::command(spu::Bytes c) {
  switch (static_cast<uint8_t>(c[0])) {
    case 30:
      smoother_.compensation().setCoefficients({*base::Load<base::Le<float>>(c, 1),
                                                *base::Load<base::Le<float>>(c, 5),
                                                *base::Load<base::Le<float>>(c, 9)});
      break;
    case 15:
      altitude_reference_ = *base::Load<base::Le<int32_t>>(c, 1);
      break;
    case 6:
      calibrated_ = static_cast<uint8_t>(c[26]) != 0;
      break;
    default:
      break;
  }
}

}  // namespace tz
