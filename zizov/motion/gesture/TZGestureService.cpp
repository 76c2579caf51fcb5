#include "zizov/motion/gesture/TZGestureService.h"

#include <cstdint>
#include <optional>

#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

/// Vendor page 0xFF0C, usage 3, a 16-byte input report.
constexpr uint8_t kHidDescriptor[] = {0x06, 0x0C, 0xFF, 0x09, 0x03, 0xA1, 0x01,
                                      0x85, 0x00, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                      0x75, 0x08, 0x95, 0x10, 0x81, 0x02, 0xC0};
static_assert(sizeof(kHidDescriptor) == 21);

/// The exact length of commands 1 to 6.
constexpr size_t kCommandLengths[] = {5, 16, 10, 4, 4, 8};
constexpr uint16_t kGyroReport = 193, kAccelerometerReport = 194;
constexpr uint8_t kStandingUp = 7;  ///< Control mode: start afresh.
constexpr uint8_t kWakeReason = 1;
constexpr uint64_t kControlGrace = 999'999, kHintStartGrace = 1'200'000;  ///< µs.

// Profile events of category 7, mask bit 7.
enum ProfileEvent : uint32_t {
  kProfileControl = 0x701,
  kProfileAction = 0x702,
  kProfileNotify = 0x703,
  kProfileAbort = 0x704,
};

/// The owner loop's gate, unless the caller runs on it.
class LoopGate {
 public:
  explicit LoopGate(RunLoop* loop) {
    if (loop != nullptr && loop != RunLoop::current()) gate_.emplace(*loop);
  }

 private:
  std::optional<kernel::GateGuard> gate_;
};

}  // namespace

void TZGestureService::systemReady(RunLoop& loop) {
  loop_ = &loop;
  accelerometer_ = {SPU_service_find(0xFF00, 3), &loop};
  gyroscope_ = {SPU_service_find(0xFF00, 9), &loop};
  if (accelerometer_) (void)accelerometer_.registerCallback(OnReport, this, this);
  if (gyroscope_) (void)gyroscope_.registerCallback(OnReport, this, this);
  activity_event_.subscribeOn<&TZGestureService::OnActivity>(loop, this);
  bias_event_.subscribeOn<&TZGestureService::OnGyroBias>(loop, this);
  bias_event_.listen();
  detector_.setCallbacks(OnDetector, OnAbort, this);
  folio_cover_ = SPU_service_find_by_name("aop-folio-cover");
  if (started_) return;
  SetStreams(kAccelerometerInterval, kGyroInterval, true);
  started_ = true;
}

SPUService::Status TZGestureService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < sizeof(kHidDescriptor)) return spu::kNoSpace;
  return reply.SetBytes(std::as_bytes(std::span(kHidDescriptor)));
}

SPUService::Status TZGestureService::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                                   Context) {
  if (opcode != kCommand || in.empty()) return spu::kUnsupported;
  const uint8_t command = std::to_integer<uint8_t>(in[0]);
  if (command < 1 || command > 6 || in.size() != kCommandLengths[command - 1])
    return spu::kUnsupported;
  if (command != kSchedule && command != kControl) return spu::kUnsupported;
  uint32_t answer = 0;
  {
    LoopGate gate(loop_);
    if (command == kControl) {
      answer = Control(std::to_integer<uint8_t>(in[1]), std::to_integer<uint8_t>(in[2]));
    } else {
      answer = Schedule(std::to_integer<uint8_t>(in[1]), base::Load<uint64_t>(in, 2).value_or(0));
    }
  }
  if (reply.capacity() < sizeof(answer)) {
    reply.SetLength(0);
    return spu::kOk;
  }
  return reply.Set(answer);
}

uint32_t TZGestureService::Control(uint8_t mode, uint8_t option) {
  TZ_LOG(1, "[Gesture] Received Control Mode,%d,Options,%d", int{mode}, int{option});
  SPU_profile_event(7, kProfileControl, {}, {mode, option});
  if (mode == kStandingUp) {
    detector_.reset();
    hint_active_ = false;
  } else if (mode == kStartStreams && option == 0) {
    if (accelerometer_time_ > detector_.startTime() + kControlGrace) {
      detector_.reset();
      hint_active_ = false;
      remembered_time_ = accelerometer_time_;
    } else {
      remembered_time_ = 0;
    }
  }
  return 1;
}

uint32_t TZGestureService::Schedule(uint8_t action, uint64_t delay) {
  if (action == kNone) {
    head_ = tail_ = 0;
    return 1;
  }
  const size_t next = (tail_ + 1) % kScheduleSlots;
  if (next == head_) return 0;
  const uint64_t base = head_ == tail_
                            ? SPU_get_current_timestamp().count()
                            : schedule_[(tail_ + kScheduleSlots - 1) % kScheduleSlots].due;
  // A delay past the end of time stays there rather than wrapping into the past.
  const uint64_t due = delay > UINT64_MAX - base ? UINT64_MAX : base + delay;
  schedule_[tail_] = {.action = action, .due = due};
  tail_ = next;
  return 1;
}

void TZGestureService::endpointPowerChanged(SPUEndpoint&, bool on) {
  LoopGate gate(loop_);
  host_awake_ = on;
}

// Raw reports, on the sensor services' loop.

void TZGestureService::OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  auto& self = *static_cast<TZGestureService*>(refcon);
  if (report.header == nullptr) return;
  if (report.type() == kGyroReport) self.TakeGyro(report);
  if (report.type() == kAccelerometerReport) self.TakeAccelerometer(report);
}

void TZGestureService::TakeGyro(const spu::Report& report) {
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading) return;
  detector_.gyro(kRadiansPerDegree * reading->value, report.timestamp().count());
}

void TZGestureService::TakeAccelerometer(const spu::Report& report) {
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading || reading->status != 0 || !started_) return;
  const uint64_t time = report.timestamp().count();
  accelerometer_time_ = time;
  detector_.tilt(reading->value, time);
  if (detector_.average(reading->value)) detector_.sample(time);
  ServeSchedule(time);
}

void TZGestureService::ServeSchedule(uint64_t now) {
  if (head_ != tail_ && schedule_[head_].due <= now) {
    active_action_ = schedule_[head_].action;
    head_ = (head_ + 1) % kScheduleSlots;
  }
  if (active_action_ != kNone) Apply(active_action_, 0, 0, false);
}

// Actions.

void TZGestureService::Apply(uint8_t action, uint8_t option0, uint8_t option1, bool forced) {
  if (!forced && action == current_action_) return;
  current_action_ = action;
  bool prohibited = false;
  bool run = false;
  if (action == kStopStreams) SetStreams(0, 0, false);
  if (action == kStartStreams) SetStreams(kAccelerometerInterval, kGyroInterval, true);
  if (action == kWake) {
    prohibited = Prohibited();
    if (prohibited) {
      TZ_LOG(1, "[Gesture] LTW prohibited");
    } else {
      SPU_send_wake_hint(kWakeReason);
      run = true;
    }
  }
  SPU_profile_event(7, kProfileAction, {}, {action, prohibited, host_awake_, run});
  if (prohibited || !(host_awake_ || run)) return;
  const GestureActionReport report{
      .action = action, .options = {option0, option1}, .forced = forced, .host_awake = host_awake_};
  SPU_service_dispatch_event(descriptor(), kReportFlags, SPU_get_current_timestamp(),
                             base::BytesOf(report));
}

bool TZGestureService::Prohibited() {
  if (folio_cover_ == nullptr) return false;
  uint8_t closed = 0;
  spu::Reply reply(base::WritableBytesOf(closed));
  return SPU_service_get_property(folio_cover_, kProhibitedKey, reply, descriptor()) == spu::kOk &&
         closed != 0;
}

void TZGestureService::SetStreams(uint32_t accelerometer, uint32_t gyro, bool activity) {
  (void)accelerometer_.setProperty(0, accelerometer, this);
  (void)gyroscope_.setProperty(0, gyro, this);
  activity ? activity_event_.arm() : activity_event_.disarm();
}

// The detector's news.

void TZGestureService::OnDetector(void* refcon, const LiftNotification& n) {
  auto& self = *static_cast<TZGestureService*>(refcon);
  SPU_profile_event(7, kProfileNotify, {}, {n.event, n.mode, n.start_pose, n.end_pose});
  if (n.event == LiftNotification::kDetected) self.Apply(kWake, 0, 0, true);
}

void TZGestureService::OnAbort(void*, uint8_t reason, uint8_t start_pose, uint8_t end_pose) {
  SPU_profile_event(7, kProfileAbort, {}, {reason, start_pose, end_pose});
}

// Motion events.

void TZGestureService::OnActivity() {
  const ActivityRecord record = activity_event_.latest();
  previous_code_ = current_code_;
  current_code_ = record.code;
  const auto& first = detector_.firstWindow();
  const auto& second = detector_.secondWindow();
  if (first.empty() || second.empty()) return;
  const float m = LargestAbs(second.mean());
  const Vector3 f = first.mean();
  const float s = f[0] + f[1] + f[2];
  if (hint_active_) {
    if (m < 0.105f && s < 0.375f && ((current_code_ | previous_code_) & 0x40) == 0) {
      hint_active_ = false;
      detector_.hint(TZLiftToWakeDetector::kOnFootEnd, accelerometer_time_, current_code_);
    }
    return;
  }
  const uint64_t now = record.timestamp;
  const bool idle_long = detector_.idle() && now >= detector_.startTime() + kHintStartGrace + 1 &&
                         (current_code_ & 0x10) != 0;
  if ((previous_code_ & 0x50) != 0 && m > 0.35f && s > 1.25f &&
      ((current_code_ & 0x40) != 0 || idle_long)) {
    hint_active_ = true;
    hint_time_ = now;
    detector_.hint(TZLiftToWakeDetector::kOnFootStart, now, current_code_);
  }
}

void TZGestureService::OnGyroBias() {
  const GyroBiasRecord record = bias_event_.latest();
  detector_.setBias({record.bias[0], record.bias[1], record.bias[2]}, record.ready != 0);
}

}  // namespace tz

SPUService* aopfw::CreateGestureService() { return spu::MakeStatic<tz::TZGestureService>(); }
