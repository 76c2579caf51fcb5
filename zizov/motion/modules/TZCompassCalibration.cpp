/*
 * Turns magnetometer samples into compass calibrations and publishes those that the decision
 * machine settles on. Each sample passes through two low-pass filters into the sampler, after
 * which a fit may be tried; an acceptable fit is offered to the machine, not published directly.
 * The machine answers through publish and restarted. Host commands reach the same machine, so
 * seeds, resets and fits meet in one place. Temperature bounds and the sample count gather between
 * publications.
 */
#include "zizov/motion/modules/TZCompassCalibration.h"

#include <cfloat>

#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"
#include "zizov/motion/Shared/Motion/compass/TZEllipsoidFit.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {
namespace {

constexpr uint32_t kWideRangeProperty = 216;
constexpr float kFieldLimit = 2400.0f, kWideFieldLimit = 4800.0f, kLimitMargin = 60.0f;  ///< µT.
constexpr float kStep = 0.01f, kPeriod = 0.2f, kFieldTimeConstant = 0.15915494f;         ///< s.
constexpr float kSampleTimeConstant = 0.007957747f;                                      ///< s.
constexpr float kSeedWeight = 1024.0f;
// Inverted on purpose, so that the first ordinary sample replaces both: 25 °C gives a lowest and a
// highest of 25.
constexpr float kNoTemperature[2] = {100.0f, -100.0f};  ///< °C: lowest and highest so far.

float FloatAt(spu::Bytes command, size_t offset) {
  return base::Load<base::Le<float>>(command, offset)->get();
}

}  // namespace

void TZCompassCalibration::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  // The machine reports back through its owner, so this is set before any event or command can
  // drive it.
  machine_.setOwner(this);
  ResetBounds();
  TZSPUServiceInterface magnetometer{SPU_service_find(0xFF00, 10), service.sensorLoop()};
  // Without a magnetometer no event is subscribed, so no samples are taken and no fits run.
  if (!magnetometer) return;
  wide_range_ = (magnetometer.property(kWideRangeProperty, this) & 0xFF) != 0 ? 1 : 0;
  // The range must be known first: the limit is 2400 - 60 = 2340 µT, or 4740 µT in the wide range.
  sampler_.setLimit((wide_range_ != 0 ? kWideFieldLimit : kFieldLimit) - kLimitMargin);
  field_low_pass_.initDecimated(kStep, kPeriod, kFieldTimeConstant);
  sample_low_pass_.init(kSampleTimeConstant, kStep);
  magnetometer_event_.subscribeOn<&TZCompassCalibration::OnMagnetometer>(loop, this);
  magnetometer_event_.listen();
  accelerometer_event_.subscribeOn<&TZCompassCalibration::OnAccelerometer>(loop, this);
  accelerometer_event_.arm();
  activity_event_.subscribeOn<&TZCompassCalibration::OnActivity>(loop, this);
  activity_event_.arm();
}

void TZCompassCalibration::command(spu::Bytes command) {
  switch (static_cast<uint8_t>(command[0])) {
    case 17:
      TZ_LOG(1, "fGeomagneticModelDataDispatcher,fMagnitude,%f", FloatAt(command, 4));
      machine_.setMagnitude(FloatAt(command, 4));
      magnitude_given_ = 1;
      break;
    case 20:
      TZ_LOG(1, "Received command to reset compass calibration");
      machine_.reset(SPU_get_current_timestamp().count());
      break;
    case 37:
      Seed(command);
      break;
    default:
      break;
  }
}

/// Scales and offsets per axis, and a quality: a calibration that the host vouches for.
void TZCompassCalibration::Seed(spu::Bytes command) {
  CalibrationRecord record = DefaultCalibration();
  for (size_t axis = 0; axis < 3; ++axis) {
    // The code byte comes first, so the floats are unaligned: scales at 1, 5 and 9, offsets at 13,
    // 17 and 21, quality at 25.
    const float scale = FloatAt(command, 1 + 4 * axis);
    const float offset = FloatAt(command, 13 + 4 * axis);
    record.matrix[4 * axis] = scale;
    // Expands scale * (field - offset) into a matrix and a linear term. With scale 2 and offset 10
    // the term is -20, and a field of 15 gives 30 - 20 = 10.
    record.linear[axis] = -(scale * offset);
  }
  record.quality = FloatAt(command, 25);
  // No fit stands behind a seed, so there is no measured residual to give.
  record.residual = FLT_MAX;
  // Fits carry their sample count as weight, so a seed counts like a fit over 1024 samples.
  record.weight = kSeedWeight;
  record.valid = 1;
  record.level = 4;
  record.time = SPU_get_current_timestamp().count();
  machine_.seed(record);
}

// Samples.

void TZCompassCalibration::OnMagnetometer() {
  MagnetometerSampleRing().read(EventId::kMagnetometer, magnetometer_event_.cursor,
                                [this](const MagnetometerSample& sample) { Take(sample); });
}

// The temperature and count are taken in before MaybeFit, because a fit can lead to publish, which
// sends the bounds and starts them afresh.
void TZCompassCalibration::Take(const MagnetometerSample& sample) {
  const Vector3 field{sample.x, sample.y, sample.z};
  temperature_bounds_[0] = std::fmin(temperature_bounds_[0], sample.fourth);
  temperature_bounds_[1] = std::fmax(temperature_bounds_[1], sample.fourth);
  ++samples_;
  (void)sample_low_pass_.update(field);
  sampler_.take(sample_low_pass_.value(), machine_.published());
  if (field_low_pass_.update(field)) sampler_.store(field_low_pass_.value());
  MaybeFit(sample.timestamp);
}

void TZCompassCalibration::MaybeFit(uint64_t time) {
  if (time < machine_.holdOff()) return;
  if (sampler_.outliers() >= kLargestOutliers) {
    // Outliers are judged before any fit. With 60 outliers against 40 used samples the machine
    // gets 2; against 200 used samples it gets 1.
    machine_.flagged(sampler_.outliers() > sampler_.used() ? 2 : 1, time);
    return;
  }
  // The first fit waits for 256 samples in store, later ones for 128 more used samples.
  if (sampler_.used() < kFitBatch || sampler_.samples().size() < kLeastSamples) return;
  Fit(time);
}

void TZCompassCalibration::Fit(uint64_t time) {
  const float coverage = sampler_.coverage();
  const std::optional<EllipsoidFit> fit = FitEllipsoid(sampler_.samples(), machine_.published());
  // Cleared before the fit is judged, so a rejected fit also waits for a new batch instead of
  // being retried on the next sample.
  sampler_.clearCounters();
  // Written as a negated pass condition so that a NaN coverage or residual is rejected too.
  if (!fit || !(coverage > kLeastCoverage && fit->residual < kLargestResidual)) return;
  CalibrationRecord record = DefaultCalibration();
  for (size_t i = 0; i < 9; ++i) record.matrix[i] = fit->matrix[i];
  for (size_t axis = 0; axis < 3; ++axis) {
    record.linear[axis] = fit->linear[axis];
    record.direction[axis] = fit->direction[axis];
  }
  record.rms_residual = fit->rms_residual;
  record.residual = fit->residual;
  record.coverage = coverage;
  record.spread = fit->spread;
  record.weight = static_cast<float>(sampler_.samples().size());
  record.valid = 1;
  record.level = kQualityWithMagnitude;
  record.time = time;
  machine_.offer(record, time, fit->spread < kDirectionalSpread);
}

/// The subscription keeps the accelerometer running; its samples are passed over.
void TZCompassCalibration::OnAccelerometer() {
  service_->accelerometerRing().read(EventId::kAccelerometer, accelerometer_event_.cursor,
                                     [](const AccelerometerSample&) {});
}

/// The classifier's vehicle flag; until it reports, the handset is taken to be in no vehicle.
void TZCompassCalibration::OnActivity() {
  const uint8_t in_vehicle = activity_event_.latest().vehicle != 0 ? 1 : 0;
  // Only changes go to the machine; repeated reports of the same state stop here.
  if (in_vehicle == in_vehicle_) return;
  in_vehicle_ = in_vehicle;
  machine_.vehicleChanged(in_vehicle != 0);
}

// What the decision calls back.

void TZCompassCalibration::publish(const CalibrationRecord& record) {
  // Works on a copy, adding what only this module knows. The bounds and count cover the time since
  // the last publication; with no sample in between, they go out as 100, -100 and 0.
  CalibrationRecord published = record;
  published.first_flag = machine_.seeded() ? 1 : 0;
  published.second_flag = magnitude_given_;
  published.third_flag = wide_range_;
  published.temperature_bounds[0] = temperature_bounds_[0];
  published.temperature_bounds[1] = temperature_bounds_[1];
  published.samples = samples_;
  Publish(EventId::kCompassCalibration, published);
  ResetBounds();
}

void TZCompassCalibration::restarted(uint64_t) {
  // The filters are emptied along with the samples, or their smoothed past would leak into the new
  // collection. The temperature bounds stay until the next publication.
  sampler_.clear();
  field_low_pass_.reset();
  sample_low_pass_.reset();
}

void TZCompassCalibration::ResetBounds() {
  temperature_bounds_[0] = kNoTemperature[0];
  temperature_bounds_[1] = kNoTemperature[1];
  samples_ = 0;
}

}  // namespace tz
