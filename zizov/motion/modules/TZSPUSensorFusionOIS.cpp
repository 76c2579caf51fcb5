#include "zizov/motion/modules/TZSPUSensorFusionOIS.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "kernel/abort.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

using spu::camera_link::OISMotionPacket;

constexpr uint16_t kGyroReport = 193, kAccelerometerReport = 194;
constexpr uint8_t kMirrorReport = 22;
constexpr float kQualityForUncertain = 0.6f;
constexpr float kShortestPrediction = 1.1920929e-7f;                           ///< s, 2^-23.
constexpr float kPredictionDivided = 0.010f, kPredictionEverySample = 0.008f;  ///< s.

struct MirrorReport {
  uint8_t code = kMirrorReport;
  OISMotionPacket packet;
};
static_assert(sizeof(MirrorReport) == 95);

}  // namespace

void TZSPUSensorFusionOIS::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  MRL_lock_init(&queue_lock_);
  queue_source_.init<&TZSPUSensorFusionOIS::DrainQueue>(this);
  loop.addEventSource(queue_source_);
  bias_.subscribeOn<&TZSPUSensorFusionOIS::OnGyroBias>(loop, this);
  configuration_.subscribeOn<&TZSPUSensorFusionOIS::OnConfiguration>(loop, this);
  configuration_.arm();
  properties_.subscribeOn<&TZSPUSensorFusionOIS::OnServiceProperty>(loop, this);
  properties_.arm();
  integrator_.reset(0.001f, 0.0f);
  gyro_ = service.gyroscope();
  accelerometer_ = service.accelerometer();
  if (gyro_) (void)gyro_.registerCallback(OnReport, this, this);
  if (accelerometer_) (void)accelerometer_.registerCallback(OnReport, this, this);
  if (SPUServiceDescriptor* tilvar = SPU_service_find_by_name("tilvar")) {
    tilvar_ = {tilvar, service.sensorLoop()};
  } else {
    TZ_LOG(1, "[OIS] Cannot find tilvar.");
  }
  gyro_state_.reset();
  filter_.reset();
}

// Samples: queued on the main loop, taken on "tza".

void TZSPUSensorFusionOIS::OnReport(void* refcon, SPUServiceDescriptor*,
                                    const spu::Report& report) {
  auto& self = *static_cast<TZSPUSensorFusionOIS*>(refcon);
  if (report.header == nullptr) return;
  const bool gyro = report.type() == kGyroReport;
  if (!gyro && report.type() != kAccelerometerReport) return;
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading) return;
  {
    kernel::LockGuard guard(self.queue_lock_);
    if (!self.running_) return;
    self.queue_.PushOverwriting({.gyro = gyro,
                                 .timestamp = uint64_t(report.timestamp().count()),
                                 .arrived = uint64_t(SPU_get_current_timestamp().count()),
                                 .value = reading->value});
  }
  self.queue_source_.signal();
}

void TZSPUSensorFusionOIS::DrainQueue() {
  for (;;) {
    Queued sample;
    {
      kernel::LockGuard guard(queue_lock_);
      if (queue_.empty()) return;
      sample = *queue_.Pop();
    }
    if (sample.gyro) {
      ProcessGyroSample(sample.arrived, sample.timestamp, sample.value);
    } else {
      if (accelerometer_ring_.full() && accelerometer_fed_ > 0) --accelerometer_fed_;
      accelerometer_ring_.PushOverwriting({sample.timestamp, sample.value});
    }
  }
}

/// The filter's side first, for gravity; then the packet's.
void TZSPUSensorFusionOIS::ProcessGyroSample(uint64_t arrived, uint64_t timestamp,
                                             const Vector3& rate) {
  const Vector3 radians = kRadiansPerDegree * rate;
  FeedFilter(timestamp, radians);
  if (!bias_received_) return;
  integrator_.step(radians, timestamp);
  if (--countdown_ > 0) return;
  countdown_ = divider_;
  SendPacket(timestamp, arrived);
}

void TZSPUSensorFusionOIS::FeedFilter(uint64_t timestamp, const Vector3& rate) {
  filter_.gyroStep(rate, timestamp);
  gyro_state_.gyroStep(rate, timestamp);
  // Each accelerometer record reaches the filter once, though it stays for the packet.
  for (; accelerometer_fed_ < accelerometer_ring_.size(); ++accelerometer_fed_) {
    gyro_state_.accelerometerStep(accelerometer_ring_[accelerometer_fed_].value);
    (void)filter_.accelerometerStep();
  }
  gravity_ = filter_.gravity();
}

OISMotionPacket TZSPUSensorFusionOIS::BuildPacket(uint64_t timestamp) {
  const float quality = std::max(0.0f, float(bias_record_.uncertainty) + lag_offset_);
  OISMotionPacket packet{};
  packet.mode = Mode(quality);
  packet.length = OISMotionPacket::kLength;
  packet.timestamp = timestamp;
  const Quaternion& q = integrator_.attitude();
  const Quaternion& p = integrator_.predicted();
  const float attitude[4] = {q.x, q.y, q.z, q.w}, predicted[4] = {p.x, p.y, p.z, p.w};
  for (size_t i = 0; i < 4; ++i) {
    packet.attitude[i] = attitude[i];
    packet.predicted[i] = predicted[i];
  }
  for (size_t i = 0; i < 3; ++i) {
    packet.gravity[i] = gravity_[i];
    packet.rate[i] = integrator_.correctedRate()[i];
  }
  packet.prediction_ms =
      base::SaturateCast<uint8_t>(std::round(integrator_.prediction() * 1000.0f));
  packet.quality = quality;
  packet.accelerometer_time = OISMotionPacket::kNoAccelerometer;
  if (!accelerometer_ring_.empty()) {
    const Accelerometer oldest = *accelerometer_ring_.Pop();
    if (accelerometer_fed_ > 0) --accelerometer_fed_;
    packet.flags |= OISMotionPacket::kHasAccelerometer;
    packet.accelerometer_time = oldest.timestamp;
    for (size_t i = 0; i < 3; ++i) packet.acceleration[i] = oldest.value[i];
  }
  if (divider_ == 1) packet.flags |= OISMotionPacket::kEverySample;
  return packet;
}

uint8_t TZSPUSensorFusionOIS::Mode(float quality) const {
  if (mirror_mode_ == 2) return OISMotionPacket::kModeConverged;
  if (quality > kQualityForUncertain) return OISMotionPacket::kModeUncertain;
  if (bias_record_.dynamic_estimation_disabled != 0) return OISMotionPacket::kModeModelBias;
  if (bias_record_.converged != 0) return OISMotionPacket::kModeConverged;
  return OISMotionPacket::kModeBias;
}

void TZSPUSensorFusionOIS::SendPacket(uint64_t timestamp, uint64_t arrived) {
  OISMotionPacket packet = BuildPacket(timestamp);
  // The link's reader takes the length byte for the packet's size.
  if (packet.length != sizeof(packet)) {
    MRL_abort(
        "Assertion failed: sizeof(T) == data.header.size, file Pellum/SPU/TZSPUSensorFusionOIS, "
        "line %d:",
        __LINE__);
  }
  if (mirror_mode_ == 2) {
    // Timing stamps in place of the prediction and gravity.
    const auto bytes = base::WritableBytesOf(packet);
    (void)base::Store(bytes, arrived, offsetof(OISMotionPacket, predicted));
    (void)base::Store(bytes, uint64_t(SPU_get_current_timestamp().count()),
                      offsetof(OISMotionPacket, predicted) + 8);
    (void)base::Store(bytes, uint64_t{0x5A5A5A5A5A5A5A5A}, offsetof(OISMotionPacket, gravity));
  }
  if (tilvar_) (void)tilvar_.notify(base::BytesOf(packet), this);
  if (mirror_mode_ == 0) return;
  MirrorReport mirror{.packet = packet};
  if (mirror_mode_ == 2) {
    (void)base::Store(base::WritableBytesOf(mirror.packet),
                      uint64_t(SPU_get_current_timestamp().count()),
                      offsetof(OISMotionPacket, gravity));
  }
  service_->sendReport(mirror);
}

// Clients and rates.

void TZSPUSensorFusionOIS::OnGyroBias() {
  const GyroBiasRecord record = bias_.latest();
  gyro_state_.setBias({record.bias[0], record.bias[1], record.bias[2]});
  bias_record_ = record;
  integrator_.setBias({record.bias[0], record.bias[1], record.bias[2]});
  bias_received_ = true;
}

void TZSPUSensorFusionOIS::OnConfiguration() {
  const Configure configure = configuration_.latest();
  sticky_ = configure.sticky_isp != 0;
  uint8_t mode = configure.isp_mode;
  if (sticky_ && mode < mirror_mode_) {
    TZ_LOG(1, "[OIS] override mode %u -> %u\n", mirror_mode_, mode);
    mode = mirror_mode_;
  }
  SetRates();
  lag_offset_ = configure.lag_offset;
  mirror_mode_ = mode;
  UpdateClients(configure.host_fusion != 0, tilvar_client_);
}

void TZSPUSensorFusionOIS::OnServiceProperty() {
  const ServiceProperties properties = properties_.latest();
  TZ_LOG(1, "[OIS] tilvar intvl %u --> %u", tilvar_interval_, uint32_t(properties.interval));
  tilvar_interval_ = properties.interval;
  SetRates();
  UpdateClients(host_client_, properties.enabled != 0);
}

void TZSPUSensorFusionOIS::SetRates() {
  const Configure configure = configuration_.latest();
  const uint32_t override_interval =
      base::SaturateCast<uint32_t>(float(configure.fusion_interval) * 1e6f);
  const uint32_t interval = override_interval != 0 ? override_interval : tilvar_interval_;
  const uint32_t gyro_interval = gyro_ ? gyro_.property(0, this) : 0;
  divider_ = gyro_interval == 0
                 ? 1
                 : std::max<uint32_t>(1, base::SaturateCast<uint32_t>(
                                             std::round(double(interval) / double(gyro_interval))));
  countdown_ = divider_;
  const float asked = configure.prediction_interval;
  const float prediction = asked > kShortestPrediction ? asked
                           : divider_ > 1              ? kPredictionDivided
                                                       : kPredictionEverySample;
  integrator_.setPrediction(prediction);
  TZ_LOG(1, "[OIS] rate,%u,cnt,%u,gyrointvl,%u,tilvarintvl,%u,overrideintvl,%u,predictintval,%u",
         divider_, divider_, gyro_interval, tilvar_interval_, override_interval,
         base::SaturateCast<uint32_t>(std::round(prediction * 1e6f)));
}

void TZSPUSensorFusionOIS::UpdateClients(bool host, bool tilvar) {
  TZ_LOG(1, "[OIS] clients updated,AP,%d->%d,Tilvar,%d->%d", host_client_ ? 1 : 0, host ? 1 : 0,
         tilvar_client_ ? 1 : 0, tilvar ? 1 : 0);
  host_client_ = host;
  tilvar_client_ = tilvar;
  const bool wanted = host || tilvar;
  if (wanted == running_) return;
  if (sticky_ && running_) {
    TZ_LOG(1, "[OIS] Overriding ISPEnable.  %u -> %u\n", wanted ? 1u : 0u, running_ ? 1u : 0u);
    return;
  }
  SetRunning(wanted);
}

void TZSPUSensorFusionOIS::SetRunning(bool on) {
  TZ_LOG(1, "[OIS] start/stop,%d", on ? 1 : 0);
  if (!on) {
    {
      kernel::LockGuard guard(queue_lock_);
      running_ = false;
      queue_.Clear();
    }
    bias_.disarm();
    SetSensors(0, 0, 0);
    return;
  }
  // The filter's side: a fresh state that starts from the bias known so far.
  gyro_state_.reset();
  filter_.reset();
  const GyroBiasRecord latest = bias_.latest();
  gyro_state_.setBias({latest.bias[0], latest.bias[1], latest.bias[2]});
  bias_.arm();
  bias_received_ = false;
  SetSensors(kAccelerometerInterval, kGyroInterval, 1);
  accelerometer_ring_.Clear();
  accelerometer_fed_ = 0;
  const uint32_t gyro_interval = gyro_ ? gyro_.property(0, this) : 0;
  integrator_.reset(static_cast<float>(gyro_interval) * 1e-6f, integrator_.prediction());
  SetRates();
  kernel::LockGuard guard(queue_lock_);
  running_ = true;
}

void TZSPUSensorFusionOIS::SetSensors(uint32_t accelerometer, uint32_t gyro, uint32_t high_rate) {
  if (accelerometer_) {
    (void)accelerometer_.setProperty(0, accelerometer, this);
    (void)accelerometer_.setProperty(kHighRateKey, high_rate, this);
  }
  if (gyro_) {
    (void)gyro_.setProperty(0, gyro, this);
    (void)gyro_.setProperty(kHighRateKey, high_rate, this);
  }
}

}  // namespace tz
