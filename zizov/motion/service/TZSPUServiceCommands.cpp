// "tza"'s commands: the host's opcode 32, checked against the exact length of its code and queued
// under the queue lock, then run one by one on the "tza" run loop, where the service takes its own
// codes (ping, override, alarm, configure, the parameter blocks, the state echo) and offers every
// command to each motion module.
#include <algorithm>
#include <cstring>

#include "zizov/motion/classifier/TZMotionAlarms.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

constexpr uint32_t kMotionCommand = 32;

/// The command codes that the service runs itself; every module is offered every command too.
namespace command {
inline constexpr uint8_t kPing = 1, kOverrideGpio = 2, kSetAlarm = 3, kConfigure = 6,
                         kOnBodyDetectionParams = 12, kPressureBiasFit = 14, kStateEcho = 16,
                         kVisionCompassBias = 35;
}

/// The exact length of each command by its code; 0 refuses it.
constexpr std::array<uint8_t, 65> kCommandLength = [] {
  std::array<uint8_t, 65> length{};
  const std::pair<uint8_t, uint8_t> rows[] = {
      {1, 5},   {2, 3},    {3, 16},  {4, 4},  {5, 24},  {6, 46}, {9, 3},   {10, 28}, {11, 3},
      {12, 81}, {13, 14},  {14, 16}, {15, 5}, {16, 48}, {17, 8}, {18, 13}, {19, 6},  {20, 1},
      {21, 2},  {22, 246}, {23, 1},  {24, 1}, {25, 2},  {26, 2}, {28, 2},  {30, 13}, {32, 49},
      {33, 1},  {34, 3},   {35, 17}, {36, 2}, {37, 29}, {64, 3}};
  for (const auto& [code, bytes] : rows) length[code] = bytes;
  return length;
}();

struct PingReport {
  uint8_t code = 1;
  base::Le<uint32_t> value;
  uint8_t zero[3] = {};
};
static_assert(sizeof(PingReport) == 8);

struct StateEchoReport {
  uint8_t code = 21;
  std::byte bytes[39];
};

struct StateReport {
  uint8_t code = 27;
  char build[111] = {};
  std::byte boot[16] = {};
};
static_assert(sizeof(StateReport) == 128);

constexpr char kBuildTag[] = "aopfw-motion";

}  // namespace

spu::Status TZSPUService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  if (opcode == kMotionCommand) return processCommand(opcode, in, reply);
  return SPUService::handleCommand(opcode, in, reply, context);
}

spu::Status TZSPUService::processCommand(uint32_t opcode, Bytes in, Reply& reply) {
  uint32_t head[2] = {};
  std::memcpy(head, in.data(), std::min(in.size(), sizeof(head)));
  TZ_LOG(1, "TZSPUService::processCommand(%d, ..., %d, ..., *%d) [%08x %08x]", opcode,
         static_cast<uint32_t>(in.size()), static_cast<uint32_t>(reply.capacity()), head[0],
         head[1]);
  if (opcode != kMotionCommand) return spu::kUnsupported;
  if (!ready_) {
    TZ_LOG(1, "TZSPUService::processCommand() called when not ready.");
    return spu::kUnsupported;
  }
  const uint8_t code = in.empty() ? 0 : static_cast<uint8_t>(in[0]);
  if (in.empty() || code < 1 || code > 64 || in.size() != kCommandLength[code]) {
    TZ_LOG(1, "Received bad command. inBufferSize=%u", static_cast<uint32_t>(in.size()));
    return spu::kUnsupported;
  }
  {
    kernel::LockGuard guard(queue_lock_);
    if (queue_.full()) {
      TZ_LOG(1, "Command buffer full.");
      return spu::kBusy;
    }
    std::array<std::byte, kSlotBytes> slot{};
    std::copy(in.begin(), in.end(), slot.begin());
    (void)queue_.Push(slot);
  }
  queue_source_.signal();
  reply.SetLength(0);
  return spu::kOk;
}

// On "tza".

bool TZSPUService::ExecuteCommands() {
  for (;;) {
    std::array<std::byte, kSlotBytes> slot;
    {
      kernel::LockGuard guard(queue_lock_);
      const std::optional<std::array<std::byte, kSlotBytes>> next = queue_.Pop();
      if (!next) return false;
      slot = *next;
    }
    const uint8_t code = static_cast<uint8_t>(slot[0]);
    Execute(std::span(slot).first(kCommandLength[code]));
  }
}

void TZSPUService::Execute(spu::Bytes command) {
  const uint8_t code = static_cast<uint8_t>(command[0]);
  switch (code) {
    case command::kPing: {
      const uint32_t value = *base::Load<base::Le<uint32_t>>(command, 1);
      TZ_LOG(1, "Ping %d", value);
      sendReport(PingReport{.value = value});
      break;
    }
    case command::kOverrideGpio:
      RunOverride(static_cast<uint8_t>(command[1]), static_cast<uint8_t>(command[2]));
      break;
    case command::kSetAlarm:
      RunAlarm(command);
      break;
    case command::kConfigure:
      RunConfigure(*base::Load<Configure>(command));
      break;
    case command::kOnBodyDetectionParams:
      TZ_LOG(1, "OnBodyDetectionParams");
      Publish(Event(EventId::kOnBodyParameters), command.subspan(4).data());
      break;
    case command::kPressureBiasFit:
      TZ_LOG(
          1,
          "PressureBiasFit fMedianTemperatureOffsetCoefficient=%f, fPressureMedToc_FactoryTemp=%f",
          base::Load<base::Le<float>>(command, 4)->get(),
          base::Load<base::Le<float>>(command, 8)->get());
      Publish(Event(EventId::kPressureBiasFit), command.data());
      break;
    case command::kStateEcho:
      std::copy(command.begin(), command.end(), state_echo_.begin());
      reported_ = kStateEchoReported.with(reported_, true);
      break;
    case command::kVisionCompassBias:
      TZ_LOG(2, "SENSOR,VisionCompassBias,CompassBias,%f,EstimatedBiasUncertainty,%f",
             base::Load<base::Le<double>>(command, 1)->get(),
             base::Load<base::Le<double>>(command, 9)->get());
      Publish(Event(EventId::kVisionCompassBias), command.data());
      break;
    default:
      if (kCommandLength[code] == 0) TZ_LOG(1, "Unrecognized command 0x%02x", code);
      break;
  }
  for (TZMotionModule* module : MotionModules()) module->command(command);
}

void TZSPUService::RunConfigure(const Configure& c) {
  TZ_LOG(1,
         "Configure enableStepCounting=%u enableActivity=%u activityForceCodeTransition=%u "
         "stepCountingForceCodeTransition=%u enableThreshold=%u enableOnBodyDetection=%u "
         "stickyISP=%u ISPMode=%u LogLevel=%d sendState=%u consumeBasebandSpeedInActivity=%u",
         c.enable_step_counting, c.enable_activity, c.activity_force_code_transition,
         c.step_counting_force_code_transition, c.enable_threshold, c.enable_on_body_detection,
         c.sticky_isp, c.isp_mode, c.log_level, c.send_state, c.consume_baseband_speed_in_activity);
  TZ_LOG(1,
         "Configure fallStatsMode=%u fallStatsSensorRecordingActive=%u simulateEvent=%u "
         "userStudyPressureDataCollection=%u detectorEnabled=%u lastReplyAopTimestamp=%llu",
         c.fall_stats_mode, c.fall_stats_sensor_recording_active, c.simulate_event,
         c.user_study_pressure_data_collection, c.detector_enabled,
         c.last_reply_aop_timestamp.get());
  if (c.enable_threshold != 0) {
    TZ_LOG(1, "Bad configuration.");
    sendReport(ShortReport{.code = kConfigureRefused});
    return;
  }
  activity_.set(c.enable_activity != 0);
  motion_state_code_.set(c.enable_step_counting != 0);
  step_count_.set(c.enable_step_counting != 0);
  step_extras_event_.set(c.enable_step_counting != 0);
  elevation_.set(c.elevation != 0);
  on_body_state_.set(c.enable_on_body_detection != 0);
  if (c.enable_activity && !configuration_.enable_activity)
    reported_ = kActivityReported.with(reported_, false);
  if (c.enable_step_counting && !configuration_.enable_step_counting)
    reported_ = kStepCountReported.with(reported_, false);
  if (c.enable_on_body_detection && !configuration_.enable_on_body_detection)
    reported_ = kOnBodyReported.with(reported_, false);
  log::SetThreshold(c.log_level);
  configuration_ = c;
  configuration_.send_state = 0;
  if (c.send_state != 0) SendState();
  Publish(Event(EventId::kConfiguration), &configuration_);
}

void TZSPUService::SendState() {
  StateReport state;
  std::copy_n(kBuildTag, sizeof(kBuildTag) - 1, state.build);
  sendReport(state);
  if (kActivityReported.in(reported_)) SendActivity(last_activity_);
  if (kStepCountReported.in(reported_)) {
    SendStepCount(last_step_count_);
    sendReport(ShortReport{.code = kMotionStateCodeReport,
                           .value = {uint8_t(last_motion_code_), uint8_t(last_motion_code_ >> 8)}});
  }
  if (kStateEchoReported.in(reported_)) {
    StateEchoReport echo;
    echo.bytes[0] = state_echo_[1];
    echo.bytes[1] = state_echo_[2];
    echo.bytes[2] = std::byte{0};
    std::copy(state_echo_.begin() + 4, state_echo_.begin() + 40, echo.bytes + 3);
    sendReport(echo);
  }
  if (kOnBodyReported.in(reported_)) OnOnBodyState();
}

void TZSPUService::RunOverride(uint8_t enabled, uint8_t value) {
  TZ_LOG(1, "OverrideGpio,enabled,%d,value,%02x", enabled, value);
  if (!enabled) {
    const bool was_gpio = gpio_override_, was_coexistence = coexistence_override_;
    gpio_override_ = coexistence_override_ = false;
    SendMotionState(was_gpio);
    SendCoexistence(was_coexistence);
  } else if (value <= 4) {
    const bool was = gpio_override_;
    gpio_override_ = true;
    gpio_override_value_ = value;
    SendMotionState(!was);
  } else if (value <= 7) {
    coexistence_override_ = true;
    coexistence_override_value_ = value == 6 ? 129 : value == 7 ? 1 : 0;
    SendCoexistence(false);
  }
}

void TZSPUService::RunAlarm(spu::Bytes command) {
  const uint8_t clear = static_cast<uint8_t>(command[1]);
  const uint32_t trigger = *base::Load<base::Le<uint32_t>>(command, 4);
  const uint64_t duration = *base::Load<base::Le<uint64_t>>(command, 8);
  TZ_LOG(1, "SetAlarm clear=%d, trigger=%d, duration=%llu", clear, trigger, duration);
  TZMotionAlarms& alarms = MotionAlarms();
  const bool known = clear != 0 ? alarms.clear(trigger) : alarms.arm(trigger, duration);
  if (!known) TZ_LOG(1, "Invalid trigger: %d", trigger);
}

}  // namespace tz
