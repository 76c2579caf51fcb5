/*
 * Checks gyro reports and publishes them on two rings, asking the gyroscope service for an
 * interval only while the matching event is demanded. In the bias feed a report passes a status
 * check, an interval measurement and a decimating average before it reaches the ring. The interval
 * event can select the averaging rate ahead of the reports, and a zero from it closes the
 * accounting: the totals go out and the next report starts afresh. The device-motion feed keeps
 * nothing between reports and publishes each valid one directly.
 */
#include "zizov/motion/modules/TZGyroFeeds.h"

#include <algorithm>

#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

constexpr uint16_t kGyroReport = 193;
constexpr uint32_t kIntervalKey = 0;
constexpr uint32_t kDeliveryModeKey = 50;
constexpr uint32_t kFirstInterval = 40'000;  ///< µs assumed for the first report after a reset.
constexpr float kOutputPeriod = 0.02f;       ///< s between averaged samples.
constexpr float kTimeConstant = 0.016f;      ///< s.

struct GyroOffReport {
  uint8_t code = 38;
  base::Le<uint64_t> accumulated;  ///< µs.
  uint8_t zero[3] = {};
  base::Le<float> maximum_rate;  ///< Degrees per second.
};
// The layout has no padding: 1 + 8 + 3 + 4 = 16 bytes.
static_assert(sizeof(GyroOffReport) == 16);

/// The reading of a gyro sample report, or nothing.
std::optional<AxisReading> GyroReading(const spu::Report& report) {
  if (report.header == nullptr || report.type() != kGyroReport) return std::nullopt;
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading || reading->status != 0) return std::nullopt;
  return reading;
}

}  // namespace

// The bias feed.

void TZBiasGyroFeed::start(RunLoop&, TZSPUService& service) {
  service_ = &service;
  gyro_ = service.gyroscope();
  if (!gyro_ || gyro_.registerCallback(OnReport, this, this) != spu::kOk) return;
  (void)gyro_.setProperty(kDeliveryModeKey, 1, this);
  (void)gyro_.setProperty(kIntervalKey, 0, this);
  RunLoop& sensors = *service.sensorLoop();
  interval_.subscribeOn<&TZBiasGyroFeed::OnInterval>(sensors, this);
  interval_.listen();
  demand_.watchOn<&TZBiasGyroFeed::OnDemand>(sensors, this);
}

void TZBiasGyroFeed::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) == 24) restart_.store(true);
}

void TZBiasGyroFeed::OnDemand() {
  (void)gyro_.setProperty(kIntervalKey, demand_.demandCount() > 0 ? kInterval : 0, this);
}

void TZBiasGyroFeed::OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  static_cast<TZBiasGyroFeed*>(refcon)->Take(report);
}

void TZBiasGyroFeed::Take(const spu::Report& report) {
  const std::optional<AxisReading> reading = GyroReading(report);
  if (!reading) return;
  const uint64_t time = report.timestamp().count();
  uint32_t interval;
  // Zero means that no report has come since the start or the last reset, so there is nothing to
  // measure from: an assumed interval stands in and the old average is dropped.
  if (previous_ == 0) {
    interval = kFirstInterval;
    average_.reset();
  } else if (time < previous_) {
    // A report older than the last one is dropped, because the unsigned difference would wrap to a
    // huge interval. An equal time stamp passes, with an interval of 0.
    return;
  } else {
    // The cap of 65,535 µs limits what a pause adds to the accumulated time: a gap of two seconds
    // counts as about 0.066 s.
    interval = static_cast<uint32_t>(std::min<uint64_t>(time - previous_, 0xFFFF));
  }
  previous_ = time;
  if (restart_.exchange(false)) average_.reset();
  if (!has_nominal_ || !nominal_.keeps(interval)) Select(interval);
  accumulated_ += interval;
  const Vector3 rate = reading->value;
  maximum_rate_ = std::fmax(maximum_rate_, Norm(rate));
  const bool due = average_.update(rate);
  // In pass-through each report goes out as it came. Otherwise a sample goes out only when the
  // average falls due, with the temperature and time of the report that completed it.
  if (!nominal_.pass_through && !due) return;
  const Vector3& out = nominal_.pass_through ? rate : average_.value();
  ring_.publish(EventId::kGyroscope, {.x = out[0],
                                      .y = out[1],
                                      .z = out[2],
                                      .temperature = reading->temperature,
                                      .timestamp = time});
}

void TZBiasGyroFeed::Select(uint32_t interval) {
  nominal_ = TZNominalInterval::For(interval);
  has_nominal_ = true;
  const float step = static_cast<float>(nominal_.nominal) * 1e-6f;
  if (nominal_.pass_through) {
    average_.initDecimated(step, step, 0.0f);
  } else {
    average_.initDecimated(step, kOutputPeriod, kTimeConstant);
  }
}

void TZBiasGyroFeed::OnInterval() {
  const uint32_t configured = interval_.latest();
  if (has_nominal_ && configured == nominal_.nominal) return;
  if (configured != 0) {
    Select(configured);
    return;
  }
  // The totals are sent before they are cleared. The zero in previous_ then makes the next report
  // count as a first one, while the nominal interval is kept.
  service_->sendReport(GyroOffReport{.accumulated = accumulated_, .maximum_rate = maximum_rate_});
  previous_ = 0;
  accumulated_ = 0;
  maximum_rate_ = 0.0f;
}

// The device-motion feed.

void TZDeviceMotionGyroFeed::start(RunLoop&, TZSPUService& service) {
  gyro_ = service.gyroscope();
  if (!gyro_ || gyro_.registerCallback(OnReport, this, this) != spu::kOk) return;
  demand_.watchOn<&TZDeviceMotionGyroFeed::OnDemand>(*service.sensorLoop(), this);
}

void TZDeviceMotionGyroFeed::OnDemand() {
  (void)gyro_.setProperty(kIntervalKey, demand_.demandCount() > 0 ? kInterval : 0, this);
}

void TZDeviceMotionGyroFeed::OnReport(void* refcon, SPUServiceDescriptor*,
                                      const spu::Report& report) {
  const std::optional<AxisReading> reading = GyroReading(report);
  if (!reading) return;
  static_cast<TZDeviceMotionGyroFeed*>(refcon)->ring_.publish(
      EventId::kDeviceMotionGyro, {.x = reading->value[0],
                                   .y = reading->value[1],
                                   .z = reading->value[2],
                                   .timestamp = report.timestamp().count()});
}

}  // namespace tz
