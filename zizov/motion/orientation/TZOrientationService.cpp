#include "zizov/motion/orientation/TZOrientationService.h"

#include <array>
#include <cmath>
#include <optional>

#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

/// Report id 2: one 8-bit orientation value 0 to 7, then one 64-bit time stamp.
constexpr uint8_t kHidDescriptor[] = {
    0x05, 0x20, 0x09, 0x8A, 0xA1, 0x01, 0x85, 0x02, 0x06, 0x0C, 0xFF, 0x19, 0x64, 0x2A, 0x6A, 0x00,
    0x15, 0x00, 0x26, 0x07, 0x00, 0x95, 0x01, 0x75, 0x08, 0x81, 0x00, 0x06, 0x00, 0xFF, 0x0A, 0x23,
    0x00, 0xA1, 0x00, 0x06, 0x15, 0xFF, 0x09, 0x02, 0x95, 0x01, 0x75, 0x40, 0x81, 0x02, 0xC0, 0xC0};
static_assert(sizeof(kHidDescriptor) == 48);

constexpr size_t kConfigureLength = 3, kKeyboardLength = 2;
// The rotation checks on the accelerometer window.
constexpr float kRotationFace = 0.925f, kRotationVariance = 3.5f * 0.0325f;
constexpr float kRotationDeviation = 0.3f, kLongRotationDeviation = 0.4f;
constexpr float kTurningRate = 30.0f, kSteadyRate = 90.0f;  ///< Degrees per second.
constexpr float kUprightVariance = 0.0325f, kUprightFace = 0.85f, kFlatFace = 0.9f;

/// The "tza" loop's gate, unless the caller runs on it.
class MotionGate {
 public:
  explicit MotionGate(RunLoop* loop) {
    if (loop != nullptr && loop != RunLoop::current()) gate_.emplace(*loop);
  }

 private:
  std::optional<kernel::GateGuard> gate_;
};

}  // namespace

TZOrientationService::TZOrientationService() {
  filter_.initDecimated(kStep, kPeriod, kTimeConstant);
}

void TZOrientationService::systemReady(RunLoop&) {
  motion_descriptor_ = SPU_service_find_by_name("tza");
  touch_wake_ = SPU_service_find_by_name("ttw");
  if (motion_descriptor_ == nullptr) TZ_LOG(1, "[Orientation] Could not find tza");
  if (touch_wake_ == nullptr) TZ_LOG(1, "[Orientation] Could not find ttw");
  if (motion_descriptor_ == nullptr || motion_descriptor_->object == nullptr) return;
  motion_ = static_cast<TZSPUService*>(motion_descriptor_->object);
  loop_ = motion_->loop();
  if (loop_ == nullptr) return;
  MotionGate gate(loop_);
  gyro_event_.cursor = DeviceMotionGyroRing().newest(EventId::kDeviceMotionGyro);
  gyro_event_.subscribeOn<&TZOrientationService::OnGyro>(*loop_, this);
  accelerometer_event_.cursor = motion_->accelerometerRing().newest(EventId::kAccelerometer);
  accelerometer_event_.subscribeOn<&TZOrientationService::OnAccelerometer>(*loop_, this);
  accelerometer_event_.arm();
  activity_event_.subscribeOn<&TZOrientationService::OnActivity>(*loop_, this);
  activity_event_.arm();
}

// Host requests.

SPUService::Status TZOrientationService::setProperty(uint32_t key, Bytes data, Context context) {
  if (key != 0 || data.size() != sizeof(uint32_t)) {
    return key == 0 ? spu::kBadArgument : SPUService::setProperty(key, data, context);
  }
  MotionGate gate(loop_);
  if (base::Load<uint32_t>(data, 0).value_or(0) != 0) {
    TZ_LOG(1, "[Orientation] AP wants orientation on");
    enabled_ = config_.form_factor != 0;
  } else {
    TZ_LOG(1, "[Orientation] AP wants orientation off");
    enabled_ = false;
    GyroOff();
  }
  return spu::kOk;
}

SPUService::Status TZOrientationService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < sizeof(kHidDescriptor)) {
    reply.SetLength(0);
    return spu::kNoSpace;
  }
  return reply.SetBytes(std::as_bytes(std::span(kHidDescriptor)));
}

SPUService::Status TZOrientationService::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                                       Context context) {
  if (opcode != kCommand) return spu::kUnsupported;
  if (in.empty()) return spu::kOk;
  MotionGate gate(loop_);
  const auto byte = [&](size_t i) { return std::to_integer<uint8_t>(in[i]); };
  switch (byte(0)) {
    case kKeyboard:
      if (in.size() < kKeyboardLength) break;
      TZ_LOG(1, "[Orientation] Keyboard state %u from AP", unsigned{byte(1)});
      config_.keyboard = byte(1) != 0;
      return spu::kOk;
    case kConfigure:
      if (in.size() < kConfigureLength) break;
      config_.form_factor = byte(1);
      config_.seen_cover = byte(2) != 0;
      TZ_LOG(1, "[Orientation] Config form factor %u, seen cover %u", unsigned{config_.form_factor},
             unsigned{config_.seen_cover});
      return spu::kOk;
    case kSendCached:
      if (reply.capacity() < sizeof(OrientationReport)) break;
      TZ_LOG(1, "[Orientation] Sending cached orientation %u", unsigned{cached_.orientation});
      return reply.Set(cached_);
    default:
      return spu::kUnsupported;
  }
  return SPUService::handleCommand(opcode, in, reply, context);
}

void TZOrientationService::endpointPowerChanged(SPUEndpoint&, bool on) {
  MotionGate gate(loop_);
  TZ_LOG(1, "[Orientation] Turning off gyro on endpoint power state change");
  GyroOff();
  if (on) {
    TZ_LOG(1, "[Orientation] endpoint wake; resending %u", unsigned{current_});
    SPU_service_dispatch_event(descriptor(), 0, SPU_get_current_timestamp(),
                               base::BytesOf(cached_));
    enabled_ = config_.form_factor != 0;
  } else {
    TZ_LOG(1, "[Orientation] endpoint off");
    enabled_ = false;
  }
}

// The accelerometer path.

void TZOrientationService::OnAccelerometer() {
  // Copied out of the ring first: a change calls other services, which must not run under the
  // event's lock.
  size_t count = 0;
  motion_->accelerometerRing().read(EventId::kAccelerometer, accelerometer_event_.cursor,
                                    [&](const AccelerometerSample& sample) {
                                      if (count < pending_.size()) pending_[count++] = sample;
                                    });
  for (size_t i = 0; i < count; ++i) TakeAccelerometer(pending_[i]);
}

void TZOrientationService::TakeAccelerometer(const AccelerometerSample& sample) {
  ++sequence_;
  if (!enabled_) return;
  if (!filter_.update({sample.x, sample.y, sample.z})) return;
  Filtered(filter_.value(), sample.timestamp);
}

OrientationWindow TZOrientationService::Summary() const {
  const Vector3 m = window_.mean();
  return {.mean = m,
          .variance = window_.largestVariance(),
          .deviation = std::fabs(Dot(m, m) - 1.0f),
          .full = window_.full()};
}

void TZOrientationService::Filtered(const Vector3& sample, uint64_t time) {
  if (previous_ != 0 && (time < previous_ || time - previous_ > kLargestGap)) {
    TZ_LOG(1, "[Orientation] Accelerometer gap or out of order! seq %u, deltaInterval=%llu",
           sequence_, static_cast<unsigned long long>(time - previous_));
    window_.clear();
    previous_ = 0;
    return;
  }
  if (first_ == 0) first_ = time;
  previous_ = time;
  window_.push(sample);
  OrientationWindow window = Summary();
  if (gyro_path_.watching()) RotationChecks(window);
  const bool settled = classifier_.settled(window, gyro_path_);
  if (settled) {
    const uint8_t decision = classifier_.decide(window, config_, gyro_path_, current_);
    if (decision != current_) Change(decision, time);
  }
  GyroDemand(window, time);
}

void TZOrientationService::RotationChecks(OrientationWindow& window) {
  const Vector3& m = window.mean;
  const float deviation_limit =
      std::fabs(gyro_path_.angle()) > 80.0f ? kLongRotationDeviation : kRotationDeviation;
  if (gyro_path_.candidate() &&
      (std::fabs(m[2]) > kRotationFace || window.variance > kRotationVariance ||
       window.deviation > deviation_limit) &&
      std::fabs(gyro_path_.newestZ()) < kSteadyRate) {
    gyro_path_.nix();
  }
  const Vector3& newest = window_.newest();
  if (gyro_path_.newestZ() > kTurningRate && std::fabs(newest[2]) < kFlatFace) {
    window.mean = newest;
    classifier_.resetThreshold();
  }
  if (!gyro_path_.candidate() && window.variance < kUprightVariance) {
    if (std::fabs(window.mean[2]) < kUprightFace) upright_ = true;
    if (std::fabs(window.mean[2]) > kFlatFace) upright_ = false;
  }
}

void TZOrientationService::Change(uint8_t orientation, uint64_t time) {
  TZ_LOG(1, "[Orientation] Notify from, %u -> %u ", unsigned{current_}, unsigned{orientation});
  current_ = orientation;
  classifier_.changed();
  gyro_path_.clearRotation();
  cached_ = {.orientation = orientation, .timestamp = time};
  const bool face = orientation == kFaceDown || orientation == kFaceUp;
  const bool vertical = orientation >= kUprightYNegative && orientation <= kUprightXPositive;
  touch_wake_summary_.face = face ? orientation : 0;
  touch_wake_summary_.vertical = vertical ? orientation : 0;
  TZ_LOG(1, "[Orientation] updating orientation change %u", unsigned{orientation});
  SPU_service_dispatch_event(descriptor(), 0, SPU_get_current_timestamp(), base::BytesOf(cached_));
  SendTouchWake();
  NotifyMotionService(orientation);
}

void TZOrientationService::GyroDemand(const OrientationWindow& window, uint64_t time) {
  const Vector3 v = window_.variance();
  const bool moving = !window.full || std::max({v[0], v[1], v[2]}) > kMotionVariance;
  if (moving) {
    last_motion_ = time;
    if (enabled_ && !gyro_on_) {
      TZ_LOG(1, "[Orientation] in motion; turning gyro on");
      gyro_path_.start();
      gyro_event_.cursor = DeviceMotionGyroRing().newest(EventId::kDeviceMotionGyro);
      gyro_event_.arm();
      gyro_on_ = true;
    }
  } else if (gyro_on_ && time - last_motion_ > kGyroHold) {
    TZ_LOG(1, "[Orientation] stationary; turning gyro off");
    GyroOff();
  }
}

void TZOrientationService::GyroOff() {
  gyro_event_.disarm();
  gyro_on_ = false;
  gyro_path_.reset();
}

// The gyro path and the activity.

void TZOrientationService::OnGyro() {
  const OrientationTilt tilt{
      .deviation = Summary().deviation, .face = window_.mean()[2], .upright = upright_};
  DeviceMotionGyroRing().read(
      EventId::kDeviceMotionGyro, gyro_event_.cursor, [&](const RateSample& s) {
        gyro_path_.take({s.x, s.y, s.z}, s.timestamp, tilt, classifier_.settling());
      });
}

void TZOrientationService::OnActivity() {
  const ActivityRecord record = activity_event_.latest();
  const uint8_t gross = (record.code & 1) != 0 ? 2 : 0;
  if (gross == touch_wake_summary_.gross) return;
  touch_wake_summary_.gross = gross;
  TZ_LOG(1, "[Orientation] Activity (%u), Orientation (%u)", unsigned{gross}, unsigned{current_});
  SendTouchWake();
}

void TZOrientationService::SendTouchWake() {
  if (touch_wake_ == nullptr) return;
  const TouchWakeSummary& s = touch_wake_summary_;
  TZ_LOG(1, "[Orientation] TTW Gross,%u, Face,%u, Vertical,%u", unsigned{s.gross}, unsigned{s.face},
         unsigned{s.vertical});
  const spu::Status status =
      SPU_service_notify(touch_wake_, base::BytesOf(s), spu::Context(motion_descriptor_));
  if (status != spu::kOk) TZ_LOG(1, "[Orientation] notifyTTW failed %d", status);
}

void TZOrientationService::NotifyMotionService(uint8_t orientation) {
  // Kind 2 carries the value twice.
  const std::array<base::Le<uint32_t>, 2> value{orientation, orientation};
  const spu::Status status = SPU_service_notify_with_reply(
      motion_descriptor_, kTzaNotification, base::BytesOf(value), spu::Context(descriptor()), {});
  if (status != spu::kOk) TZ_LOG(1, "[Orientation] notify tza failed %d", status);
}

}  // namespace tz

SPUService* aopfw::CreateOrientationService() {
  return spu::MakeStatic<tz::TZOrientationService>();
}
