/*
 * Estimates the gyro bias while the device is still, on top of a temperature model that the
 * derived class supplies, and publishes it with the direction of gravity. Each gyro sample
 * restarts the report timer, updates the temperature and so the model, then feeds the per-axis
 * windows and the filter. The filter is corrected only while active() holds, and the handlers for
 * demand, activity, battery and charging match the gyro subscription to it. After a second without
 * samples the timer reports the period and clears its state. Filter, windows and flags are shared
 * by all these paths.
 */
#include "zizov/motion/modules/TZGyroBiasEstimator.h"

#include <cmath>
#include <limits>

#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

// Equal to kReportDelay, so the silence that sends the reports is also the one after which the
// next sample opens a new period.
constexpr uint64_t kPeriodGap = 1'000'000;       ///< µs without samples that ends a period.
constexpr base::Micros kReportDelay{1'000'000};  ///< After the last sample.
constexpr uint64_t kReadyLimit = 3'000'000;      ///< µs.
constexpr float kGrowthPerStep = 5e-9f;          ///< P per 20 ms of samples.
constexpr float kStep = 0.02f;                   ///< s.
constexpr uint32_t kGravitySamples = 100;
constexpr uint64_t kRunLimit = 10'000'000;       ///< µs of a proactive run.
constexpr uint64_t kRelaxedAfter = 899'999'999;  ///< µs of code 1.
constexpr uint16_t kNeverSeconds = 0xFFFF;
constexpr uint32_t kStillCode = 1;
constexpr uint8_t kCharging = 2;

// Sent to the host byte for byte, so field order and widths are the format; the assertion below
// catches padding or a changed size.
struct RangeReport {
  uint8_t code = 18;
  uint8_t state;
  uint8_t updated;
  uint8_t zero = 0;
  base::Le<uint64_t> span;  ///< µs from the period's start to its last sample.
  base::Le<float> minimum_temperature, maximum_temperature;
  base::Le<float> largest_change;  ///< rad/s of dbias over the period.
};
static_assert(sizeof(RangeReport) == 24);

struct StateReport {
  uint8_t code = 17;
  uint8_t one = 1;
  uint8_t run_ended;
  uint8_t state;
  base::Le<uint16_t> interval;  ///< µs.
  uint8_t zero[2] = {};
  base::Le<float> dbias[3];
  base::Le<float> variance[3];
  base::Le<float> temperature;
};
static_assert(sizeof(StateReport) == 36);

}  // namespace

// Start.

void TZGyroBiasEstimator::startEstimator(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  TZ_LOG(1, "TZGyroBiasEstimator::TZGyroBiasEstimator: cold start");
  filter_.coldStart();
  const Vector3& d = filter_.dbias();
  const Vector3& p = filter_.variance();
  TZ_LOG(1,
         "TZGyroBiasEstimator::TZGyroBiasEstimator: dbias.x,%.2e,.y,%.2e,.z,%.2e,P.x,%.2e,.y,%.2e,"
         ".z,%.2e",
         d[0], d[1], d[2], p[0], p[1], p[2]);
  gravity_low_pass_.init(1.0f, 0.01f);
  accelerometer_.subscribeOn<&TZGyroBiasEstimator::OnAccelerometer>(loop, this);
  // Starting at the newest entry skips samples that were in the ring before this subscription; the
  // gyro cursor below does the same.
  accelerometer_.cursor = service.accelerometerRing().newest(EventId::kAccelerometer);
  accelerometer_.arm();
  gyro_.subscribeOn<&TZGyroBiasEstimator::OnGyro>(loop, this);
  gyro_.cursor = BiasGyroRing().newest(EventId::kGyroscope);
  // Listening only follows samples that others cause; RefreshGyroSubscription arms the event once
  // the estimator itself needs them.
  gyro_.listen();
  interval_.subscribeOn<&TZGyroBiasEstimator::OnInterval>(loop, this);
  interval_.arm();
  activity_.subscribeOn<&TZGyroBiasEstimator::OnActivity>(loop, this);
  activity_.arm();
  property_data_.subscribeOn<&TZGyroBiasEstimator::OnPropertyData>(loop, this);
  property_data_.arm();
  demand_.watchOn<&TZGyroBiasEstimator::OnDemand>(loop, this);
  timer_.init<&TZGyroBiasEstimator::OnTimer>(this);
  loop.addEventSource(timer_);
}

// Gyro samples.

void TZGyroBiasEstimator::OnGyro() {
  BiasGyroRing().read(EventId::kGyroscope, gyro_.cursor,
                      [this](const GyroSample& sample) { Process(sample); });
}

void TZGyroBiasEstimator::Process(const GyroSample& sample) {
  const uint64_t time = sample.timestamp;
  // Rearmed on each sample, so the timer fires only after the samples have stopped for
  // kReportDelay.
  timer_.cancel();
  timer_.arm(kReportDelay);
  const bool new_period = last_sample_ == 0 || time > last_sample_ + kPeriodGap;
  // Zero tells Learn that there is no earlier sample in this period to measure a step from.
  const uint64_t previous = new_period ? 0 : last_sample_;
  // Must run before last_sample_ is overwritten, since StartPeriod derives the length of the gap
  // from it.
  if (new_period) StartPeriod(time);
  last_sample_ = time;
  last_temperature_ = sample.temperature;
  // Evaluating the model can publish a record that carries last_sample_ and last_temperature_, so
  // both are set above.
  TrackTemperature(sample.temperature);
  // With learning disabled the temperature model still follows each sample; only the windows and
  // the filter's learning are skipped.
  if (filter_.disabled()) return;
  Learn({sample.x * kRadiansPerDegree, sample.y * kRadiansPerDegree, sample.z * kRadiansPerDegree},
        time, previous);
}

void TZGyroBiasEstimator::StartPeriod(uint64_t time) {
  period_start_ = first_sample_ = time;
  for (TZBiasWindow& window : windows_) window.clear();
  filter_.reset(time - last_sample_);
  // Taken after the reset, as the baseline for the largest change that SendReports gives for this
  // period.
  period_dbias_ = filter_.dbias();
  ready_warned_ = false;
}

void TZGyroBiasEstimator::TrackTemperature(float t) {
  if (!range_seeded_) {
    minimum_temperature_ = maximum_temperature_ = t;
    range_seeded_ = true;
  }
  minimum_temperature_ = std::fmin(minimum_temperature_, t);
  maximum_temperature_ = std::fmax(maximum_temperature_, t);
  temperature_ = t;
  has_temperature_ = true;
  evaluateModel();
}

void TZGyroBiasEstimator::Learn(const Vector3& rate, uint64_t time, uint64_t previous) {
  for (size_t axis = 0; axis < 3; ++axis) windows_[axis].push(rate[axis]);
  // Growth follows elapsed time, not the sample count: 40 ms since the previous sample is 2 steps,
  // so the variance grows by 1e-8. The first sample of a period counts as one step.
  const float steps =
      previous == 0 ? 1.0f : std::round(static_cast<float>(time - previous) * 1e-6f / kStep);
  filter_.grow(steps * kGrowthPerStep);
  if (active()) {
    filter_.setReady();
    float largest_variance = 0.0f, largest_mean = 0.0f;
    for (size_t axis = 0; axis < 3; ++axis) {
      largest_variance = std::fmax(largest_variance, windows_[axis].variance());
      // The mean is measured from the model's bias, not from zero, so a large bias that the model
      // predicts doesn't pass for motion.
      largest_mean =
          std::fmax(largest_mean, std::fabs(windows_[axis].mean() - filter_.tbias()[axis]));
    }
    // One verdict for all three axes: a single moving axis makes it false in the update of each.
    const bool all_still = largest_variance < TZGyroBiasFilter::kStillVariance &&
                           largest_mean < TZGyroBiasFilter::kStillMean;
    TZ_LOG(2, "SENSOR,GyroBiasEstimator-stillOnAll,maxVariance,%20.20f, maxDeltaBias,%20.20f",
           largest_variance, largest_mean);
    bool any = false;
    for (size_t axis = 0; axis < 3; ++axis) {
      // The |= doesn't short-circuit, so the later axes are updated even after an earlier one has
      // succeeded.
      any |= filter_.update(axis, windows_[axis], all_still, relaxed_mean_);
    }
    if (any) {
      // updated_ lasts until the period's report or a cold reset, record_updated_ only until the
      // next record goes out.
      updated_ = record_updated_ = true;
      FeedGyro(time);
    }
  }
  // Logged once per period, when more than 3 s have passed since its first sample and the filter
  // still isn't ready.
  if (!filter_.ready() && !ready_warned_ && time - first_sample_ > kReadyLimit) {
    TZ_LOG(1, "TZEmbeddedBiasEstimation failed to be ready in %llu (us)", kReadyLimit);
    ready_warned_ = true;
  }
}

void TZGyroBiasEstimator::FeedGyro(uint64_t time) {
  filter_.feed(time);
  // Until gravity is valid nothing is published here, and record_updated_ stays set for the first
  // record that does go out.
  if (filter_.ready() && gravity_valid_) PublishRecord();
}

void TZGyroBiasEstimator::PublishRecord() {
  const Vector3 bias = filter_.bias();
  const GyroBiasRecord record{
      .bias = {bias[0], bias[1], bias[2]},
      .time = last_sample_,
      .variance_z = filter_.variance()[2],
      .uncertainty = filter_.uncertainty(),
      .temperature = last_temperature_,
      .ready = filter_.ready(),
      .converged = filter_.converged(),
      .dynamic_estimation_disabled = filter_.disabled(),
      .worst_case = filter_.worstCase(),
      .updated = record_updated_,
      .reserved = {},
      .gravity = {gravity_[0], gravity_[1], gravity_[2]},
  };
  Publish(EventId::kGyroBias, record);
  record_updated_ = false;
}

// The model's operations.

void TZGyroBiasEstimator::setModelBias(const Vector3& tbias, bool unreliable, float error) {
  filter_.setModel(tbias, unreliable, error);
  // Feeds the filter again at the last sample's time, so a model that arrives between samples
  // takes effect without waiting for the next one.
  FeedGyro(last_sample_);
}

void TZGyroBiasEstimator::resetFit() { filter_.resetFit(); }

void TZGyroBiasEstimator::shiftBias(const Vector3& delta) { filter_.shift(delta); }

// The end of a period.

void TZGyroBiasEstimator::OnTimer() {
  // The reports read the state, flag and temperature range that the lines below clear, so they go
  // first.
  SendReports();
  state_ = kIdle;
  updated_ = false;
  minimum_temperature_ = FLT_MAX;
  maximum_temperature_ = 1.17549435e-38f;
  range_seeded_ = false;
}

void TZGyroBiasEstimator::SendReports() {
  // If no proactive run ended in this period, the range report tells instead whether the model is
  // valid: 1 if so, 2 if not. The state report below sends state_ unchanged.
  const uint8_t state = state_ != kIdle ? state_ : filter_.modelValid() ? 1 : 2;
  service_->sendReport(RangeReport{
      .state = state,
      .updated = updated_,
      .span = last_sample_ - period_start_,
      .minimum_temperature = minimum_temperature_,
      .maximum_temperature = maximum_temperature_,
      .largest_change = LargestAbs(filter_.dbias() - period_dbias_),
  });
  // This log level suppresses only the state report; the range report has already gone out.
  if (static_cast<uint8_t>(service_->configuration().log_level) == 255) return;
  const Vector3& d = filter_.dbias();
  const Vector3& p = filter_.variance();
  service_->sendReport(StateReport{
      .run_ended = state_ >= kConvergedRun,
      .state = state_,
      .interval = static_cast<uint16_t>(std::min<uint32_t>(gyro_interval_, 0xFFFF)),
      .dbias = {d[0], d[1], d[2]},
      .variance = {p[0], p[1], p[2]},
      .temperature = last_temperature_,
  });
}

// Gravity and demand.

void TZGyroBiasEstimator::OnAccelerometer() {
  service_->accelerometerRing().read(
      EventId::kAccelerometer, accelerometer_.cursor, [this](const AccelerometerSample& sample) {
        (void)gravity_low_pass_.update({sample.x, sample.y, sample.z});
        if (gravity_samples_ < kGravitySamples) ++gravity_samples_;
        // The low-pass needs time to settle: 100 samples at its 10 ms step make 1 s before gravity
        // is used.
        if (gravity_samples_ < kGravitySamples) return;
        const Vector3& g = gravity_low_pass_.value();
        // A vector near zero has no direction, so it becomes zero instead of being divided by its
        // tiny length.
        gravity_ = Norm(g) < 1e-6f ? Vector3{} : Normalized(g);
        gravity_valid_ = true;
      });
}

void TZGyroBiasEstimator::OnDemand() {
  const bool demanded = demand_.demandCount() > 0;
  // Only the change between no demand and some demand matters; a second client must not restart
  // the gravity filter.
  if (demanded == demanded_) return;
  demanded_ = demanded;
  if (demanded) {
    // The accelerometer was disarmed without demand, so the old gravity may no longer hold; it is
    // learned anew from samples that arrive from now on.
    gravity_low_pass_.reset();
    gravity_samples_ = 0;
    gravity_ = {};
    gravity_valid_ = false;
    accelerometer_.cursor = service_->accelerometerRing().newest(EventId::kAccelerometer);
    accelerometer_.arm();
  } else {
    accelerometer_.disarm();
  }
  RefreshGyroSubscription();
}

void TZGyroBiasEstimator::RefreshGyroSubscription() {
  if (active()) {
    gyro_.arm();
  } else {
    gyro_.listen();
  }
}

void TZGyroBiasEstimator::OnInterval() { gyro_interval_ = interval_.latest(); }

// Activity.

void TZGyroBiasEstimator::OnActivity() {
  const ActivityRecord record = activity_.latest();
  const uint32_t code = record.code;
  const uint64_t time = record.timestamp;
  // Both trackers run before the subscription is refreshed, so that it sees a run that has just
  // started or ended.
  RunProactive(code, time);
  TrackRelaxedMean(code, time);
  last_activity_code_ = code;
  RefreshGyroSubscription();
}

// Starts and ends runs that estimate the bias without a client's demand. It moves only when an
// activity record arrives, so a run can outlast its limit until the next record. The outcome stays
// in state_ for the timer's report.
void TZGyroBiasEstimator::RunProactive(uint32_t code, uint64_t time) {
  if (proactive_) {
    const uint64_t elapsed = time - proactive_start_;
    // The order ranks the outcomes: past 10 s a run counts as timed out even if the filter has
    // converged or the device has moved.
    if (elapsed > kRunLimit) {
      state_ = kTimedOutRun;
    } else if (code != kStillCode) {
      state_ = kMovedRun;
    } else if (filter_.converged()) {
      state_ = kConvergedRun;
      proactive_run_time_ = elapsed;
    } else {
      return;
    }
    TZ_LOG(1, "[GBE] runProactiveBiasEstimator(): Enable->Off (0x%x,%u,%llu)", code,
           unsigned{filter_.converged()}, elapsed);
    proactive_ = false;
    return;
  }
  if (demanded_ || code != kStillCode || never_proactive_) return;
  // The interval counts from the start of the previous run, not its end: with 600 s, a run begun
  // at 100 s allows the next only after 700 s.
  if (proactive_ran_ && time - proactive_start_ <= proactive_interval_) return;
  TZ_LOG(1, "[GBE] runProactiveBiasEstimator(), Off->Enable (%llu)", time);
  proactive_ = proactive_ran_ = true;
  proactive_start_ = time;
}

// Relaxed mode takes 15 minutes of unbroken code 1, timed by the records' own timestamps. Any
// other code ends it and restarts the count.
void TZGyroBiasEstimator::TrackRelaxedMean(uint32_t code, uint64_t time) {
  if (code != kStillCode) {
    if (relaxed_mean_) TZ_LOG(2, "SENSOR,GyroBiasEstimator,exit relaxed mean mode");
    relaxed_mean_ = still_seen_ = false;
    return;
  }
  if (!still_seen_) {
    still_seen_ = true;
    still_since_ = time;
  }
  if (!relaxed_mean_ && time - still_since_ > kRelaxedAfter) {
    relaxed_mean_ = true;
    TZ_LOG(2, "SENSOR,GyroBiasEstimator,enter relaxed mean mode");
  }
}

// Battery, charging and Configure.

void TZGyroBiasEstimator::estimatorCommand(spu::Bytes command) {
  switch (static_cast<uint8_t>(command[0])) {
    case 4:
      Battery(static_cast<uint8_t>(command[2]), static_cast<uint8_t>(command[3]));
      break;
    case 6:
      ApplyConfigure(*base::Load<Configure>(command));
      break;
    default:
      break;
  }
}

void TZGyroBiasEstimator::Battery(uint8_t charging, uint8_t connected) {
  battery_connected_ = connected != 0;
  TZ_LOG(2, "SENSOR,GBE,battery status %u,%u", unsigned{connected}, unsigned{charging});
  const bool possible = battery_connected_ && charging == 0;
  if (possible != coexistence_possible_) {
    coexistence_possible_ = possible;
    TZ_LOG(1, "[GBE] coex possible %d", possible ? 1 : 0);
    // Only the loss of coexistence resets the filter; when it becomes possible again, the estimate
    // is kept.
    if (!possible) ColdReset();
  }
  RefreshGyroSubscription();
}

void TZGyroBiasEstimator::OnPropertyData() {
  const PropertyData data = property_data_.latest();
  const bool positive = data.value > 0;
  TZ_LOG(2, "SENSOR,[GBE],charge status %u,%u,%u", unsigned{battery_connected_},
         unsigned{data.charge_state}, positive ? 1u : 0u);
  // Uses the connection state from the last battery command, so a later command changes this
  // result only at the next property event.
  const bool cloaked = data.charge_state != kCharging || !positive || !battery_connected_;
  if (cloaked != coexistence_cloaked_) {
    coexistence_cloaked_ = cloaked;
    TZ_LOG(1, "[GBE] coex cloaked %d", cloaked ? 1 : 0);
    if (cloaked) ColdReset();
  }
  RefreshGyroSubscription();
}

void TZGyroBiasEstimator::ColdReset() {
  // Published before anything is cleared, so that listeners get the last estimate; unlike
  // FeedGyro, this doesn't wait for readiness or gravity.
  PublishRecord();
  updated_ = false;
  for (TZBiasWindow& window : windows_) window.clear();
  // The largest possible gap, where StartPeriod passes the measured one.
  filter_.reset(std::numeric_limits<uint64_t>::max());
}

void TZGyroBiasEstimator::ApplyConfigure(const Configure& configure) {
  const bool disable = configure.disable_dynamic_bias != 0;
  if (disable) {
    TZ_LOG(1, "disabling dynamic bias estimation!");
    // Drops what was learned before learning stops, so that no old estimate stays frozen in the
    // filter.
    filter_.coldStart();
  }
  filter_.setDisabled(disable);
  const uint16_t seconds = configure.bias_interval;
  never_proactive_ = seconds == kNeverSeconds;
  // Widened before multiplying, as 32 bits would overflow from 4,295 s on.
  proactive_interval_ = uint64_t{seconds} * 1'000'000;
}

}  // namespace tz
