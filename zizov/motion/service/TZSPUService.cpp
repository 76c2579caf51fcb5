#include "zizov/motion/service/TZSPUService.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/board/gpio.h"
#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/classifier/TZMotionAlarms.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

constexpr size_t kStackBytes = 12288;
constexpr unsigned kPriority = 11;
constexpr uint32_t kMotionCommand = 32;
constexpr uint16_t kBasebandType = 244;
constexpr uint32_t kBasebandFlags = 4;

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

constexpr uint8_t kHidDescriptor[21] = {0x06, 0x0C, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                        0x85, 0x00, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                        0x75, 0x08, 0x95, 0x05, 0x81, 0x02, 0xC0};

/// The wake class of each reason 1 to 9.
constexpr uint8_t kWakeClass[10] = {33, 5, 33, 33, 6, 33, 5, 33, 33, 26};

struct PingReport {
  uint8_t code = 1;
  base::Le<uint32_t> value;
  uint8_t zero[3] = {};
};
static_assert(sizeof(PingReport) == 8);

struct ShortReport {
  uint8_t code;
  uint8_t value[7] = {};
};

/// Report 24: a compass calibration as the host reads it.
struct CompassCalibrationReport {
  uint8_t code = 24;
  uint8_t level;
  uint8_t first_flag;
  uint8_t state;
  uint8_t third_flag;
  base::Le<float> offset[3];  ///< µT, the hard-iron offset of each axis.
  base::Le<float> scale[3];   ///< The matrix's diagonal.
  std::byte words[8];
  base::Le<float> value2;
  base::Le<float> quality;
  base::Le<float> value1;
  base::Le<float> fit;
  base::Le<float> value0;
  base::Le<float> value;
  std::byte tail[16];
};
static_assert(sizeof(CompassCalibrationReport) == 77 &&
              offsetof(CompassCalibrationReport, offset) == 5 &&
              offsetof(CompassCalibrationReport, words) == 29 &&
              offsetof(CompassCalibrationReport, tail) == 61);

CompassCalibrationReport CompassReportOf(const CalibrationRecord& record) {
  CompassCalibrationReport report{.level = record.level,
                                  .first_flag = record.first_flag,
                                  .state = record.valid,
                                  .third_flag = record.third_flag,
                                  .value2 = record.direction[2],
                                  .quality = record.quality,
                                  .value1 = record.rms_residual,
                                  .fit = record.level == 2 ? record.coverage : record.spread,
                                  .value0 = record.radius_error,
                                  .value = record.residual};
  for (size_t i = 0; i < 3; ++i) {
    const float scale = record.matrix[4 * i];
    report.scale[i] = scale;
    report.offset[i] = scale != 0.0f ? -record.linear[i] / scale : 0.0f;
  }
  std::memcpy(report.words, &record.direction, sizeof(report.words));
  std::memcpy(report.tail, &record.confidence, sizeof(report.tail));
  return report;
}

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

struct StationaryReport {
  uint8_t code = 42;
  uint8_t tag;
  base::Le<uint64_t> start;
  base::Le<uint64_t> duration;
};
static_assert(sizeof(StationaryReport) == 18);

struct BasebandMessage {
  base::Le<uint16_t> header{0x0C00};
  base::Le<uint64_t> timestamp;
  uint8_t kind;
  uint8_t value;
};
static_assert(sizeof(BasebandMessage) == 12);

constexpr char kBuildTag[] = "aopfw-motion";

/// The motion state of a classifier code.
uint32_t StateOfCode(uint32_t code) {
  switch (code) {
    case 1:
    case 2:
      return 0;
    case 16:
    case 32:
    case 64:
    case 0x90040:
    case 0xA0040:
    case 0xB0010:
    case 0xC0010:
      return 2;
    case 12:
    case 0xD000C:
    case 0xE000C:
    case 0x100000:
      return 4;
    case 256:
    case 512:
    case 4096:
    case 8192:
    case 0x3000:
    case 0x4000:
    case 0x61000:
    case 0x71000:
    case 0x81000:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

TZSPUService::TZSPUService() { MRL_lock_init(&lock_); }

// Start.

void TZSPUService::systemReady(RunLoop& loop) {
  sensor_loop_ = &loop;
  loop_ = RunLoop::create("tza", nullptr, kStackBytes, kPriority);
  accelerometer_ = {SPU_service_find(0xFF00, 3), &loop};
  if (accelerometer_.registerCallback(OnAccelerometerReport, this, this) != spu::kOk) return;
  gyroscope_ = {SPU_service_find(0xFF00, 9), &loop};
  if (!gyroscope_) return;
  if (SPUServiceDescriptor* mms = SPU_service_find_by_name("mms")) {
    mms_ = {mms, &loop};
  } else {
    TZ_LOG(1, "Cannot find Feldar.");
  }
  accelerometer_demand_.watchOn<&TZSPUService::OnAccelerometerDemand>(loop, this);
  queue_source_.init<&TZSPUService::ExecuteCommands>(this);
  loop_->addEventSource(queue_source_);
  activity_.subscribeOn<&TZSPUService::OnActivity>(loop, this);
  step_count_.subscribeOn<&TZSPUService::OnStepCount>(loop, this);
  step_extras_event_.subscribeOn<&TZSPUService::OnStepExtras>(loop, this);
  elevation_.subscribeOn<&TZSPUService::OnElevation>(loop, this);
  motion_state_code_.subscribeOn<&TZSPUService::OnMotionStateCode>(loop, this);
  log_drain_.init<&TZSPUService::DrainLog>(this);
  log::SetDrainSource(&log_drain_);
  loop.addEventSource(log_drain_);
  if (const spu::Status status = ListenToBasebandSpeed(); status != spu::kOk) {
    TZ_LOG(1, "Baseband service registration failed: 0x%08x", status);
  }
  motion_state_event_.subscribeOn<&TZSPUService::OnMotionState>(*loop_, this);
  motion_state_event_.arm();
  SendBasebandMessage('B', 0);
  SendMotionState(true);
  system_notification_.subscribeOn<&TZSPUService::OnSystemNotification>(loop, this);
  system_notification_.arm();
  compass_calibration_.subscribeOn<&TZSPUService::OnCompassCalibration>(loop, this);
  compass_calibration_.arm();
  on_body_state_.subscribeOn<&TZSPUService::OnOnBodyState>(loop, this);
  {
    kernel::GateGuard gate(*loop_);
    for (TZMotionModule* module : MotionModules()) module->start(*loop_, *this);
  }
  ready_ = true;
}

// Host requests.

spu::Status TZSPUService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < sizeof(kHidDescriptor)) return spu::kNoSpace;
  return reply.SetBytes(std::as_bytes(std::span(kHidDescriptor)));
}

spu::Status TZSPUService::getProperty(uint32_t key, Reply& reply, Context) {
  switch (key) {
    case 212:
      if (reply.capacity() < 1) return spu::kNoSpace;
      return reply.Set(uint8_t{property_212_});
    case 213:
      if (reply.capacity() < 4) return spu::kNoSpace;
      return reply.Set(base::Le<uint32_t>(property_213_));
    default:
      return spu::kUnsupported;
  }
}

spu::Status TZSPUService::setProperty(uint32_t key, Bytes data, Context) {
  if (key == 214) {
    // Subscribers copy a whole record: a shorter write is padded with zeros, a longer one cut.
    PropertyData record{};
    std::memcpy(&record, data.data(), std::min(data.size(), sizeof(record)));
    Publish(EventId::kPropertyData, record);
    return spu::kOk;
  }
  if (key != 212 && key != 213) return spu::kUnsupported;
  const std::optional<uint32_t> value = spu::LoadExactly<uint32_t>(data);
  if (!value) return spu::kBadArgument;
  if (key == 212) {
    property_212_ = *value != 0;
  } else {
    property_213_ = *value;
  }
  Publish(EventId::kServiceProperty,
          ServiceProperties{.enabled = property_212_, .interval = property_213_});
  return spu::kOk;
}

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

spu::Status TZSPUService::notify(uint32_t flags, Bytes data, Context, spu::ReplyCallback reply) {
  if (flags == 2 && data.size() >= 8 &&
      base::Load<uint32_t>(data, 0) == base::Load<uint32_t>(data, 4)) {
    stationary_interval_tag_ = static_cast<uint8_t>(data[0]);
    return spu::kOk;
  }
  if (!reply || !ready_) return spu::kError;
  if (data.size() != 3 || data[0] != std::byte{'@'}) return spu::kUnsupported;
  const uint16_t configuration = *base::Load<base::Le<uint16_t>>(data, 1);
  link_configuration_ = configuration;
  const spu::Status status = configuration <= 3 ? spu::kOk : spu::kBadArgument;
  struct {
    base::Le<uint32_t> status;
    uint8_t at = '@';
  } answer{.status = status};
  reply((configuration & 1) == 0 ? 4 : 0, base::BytesOf(answer));
  TZ_LOG(1, "recvBBUartConfig,config,0x%02x,result,0x%08x", configuration, status);
  if (status == spu::kOk) {
    SendMotionState(true);
    SendCoexistence(true);
  }
  return spu::kOk;
}

void TZSPUService::endpointPowerChanged(SPUEndpoint&, bool on) {
  kernel::LockGuard guard(lock_);
  host_state_ = on ? kAwake : kAsleep;
}

void TZSPUService::sensorRateChanged(uint32_t argument, Bytes rate, Context context) {
  // The argument is non-zero for a removal.
  if (context.identity() != gyroscope_.descriptor() || argument != 0) return;
  const uint32_t hertz = base::Load<uint32_t>(rate).value_or(0);
  Publish(EventId::kGyroInterval, uint32_t{hertz == 0 ? 0 : 1000000 / hertz});
}

// Reports and wake.

void TZSPUService::sendReport(spu::Bytes payload, uint32_t flags) {
  SPU_service_dispatch_event(descriptor(), flags, SPU_get_current_timestamp(), payload);
}

bool TZSPUService::hostAwake() {
  kernel::LockGuard guard(lock_);
  return host_state_ == kAwake;
}

void TZSPUService::wake(uint8_t reason) {
  kernel::LockGuard guard(lock_);
  if (host_state_ == kWaking || host_state_ == kAwake) return;
  TZ_LOG(1, "Waking AP.  reason=%d", reason);
  host_state_ = kWaking;
  const uint32_t wake_class = reason < 10 && reason > 0 ? kWakeClass[reason] : 33;
  sendReport(ShortReport{.code = 8, .value = {reason}}, (wake_class << 16) | 2);
}

// Commands, on "tza".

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
    case 1: {
      const uint32_t value = *base::Load<base::Le<uint32_t>>(command, 1);
      TZ_LOG(1, "Ping %d", value);
      sendReport(PingReport{.value = value});
      break;
    }
    case 2:
      RunOverride(static_cast<uint8_t>(command[1]), static_cast<uint8_t>(command[2]));
      break;
    case 3:
      RunAlarm(command);
      break;
    case 6:
      RunConfigure(*base::Load<Configure>(command));
      break;
    case 12:
      TZ_LOG(1, "OnBodyDetectionParams");
      Publish(Event(EventId::kOnBodyParameters), command.subspan(4).data());
      break;
    case 14:
      TZ_LOG(
          1,
          "PressureBiasFit fMedianTemperatureOffsetCoefficient=%f, fPressureMedToc_FactoryTemp=%f",
          base::Load<base::Le<float>>(command, 4)->get(),
          base::Load<base::Le<float>>(command, 8)->get());
      Publish(Event(EventId::kPressureBiasFit), command.data());
      break;
    case 16:
      std::copy(command.begin(), command.end(), state_echo_.begin());
      reported_ |= 1 << 2;
      break;
    case 35:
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
    sendReport(ShortReport{.code = 6});
    return;
  }
  activity_.set(c.enable_activity != 0);
  motion_state_code_.set(c.enable_step_counting != 0);
  step_count_.set(c.enable_step_counting != 0);
  step_extras_event_.set(c.enable_step_counting != 0);
  elevation_.set(c.elevation != 0);
  on_body_state_.set(c.enable_on_body_detection != 0);
  if (c.enable_activity && !configuration_.enable_activity) reported_ &= ~1;
  if (c.enable_step_counting && !configuration_.enable_step_counting) reported_ &= ~2;
  if (c.enable_on_body_detection && !configuration_.enable_on_body_detection) reported_ &= ~8;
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
  if (reported_ & 1) SendActivity(last_activity_);
  if (reported_ & 2) SendStepCount(last_step_count_);
  if (reported_ & 2)
    sendReport(ShortReport{.code = 28,
                           .value = {uint8_t(last_motion_code_), uint8_t(last_motion_code_ >> 8)}});
  if (reported_ & 4) {
    StateEchoReport echo;
    echo.bytes[0] = state_echo_[1];
    echo.bytes[1] = state_echo_[2];
    echo.bytes[2] = std::byte{0};
    std::copy(state_echo_.begin() + 4, state_echo_.begin() + 40, echo.bytes + 3);
    sendReport(echo);
  }
  if (reported_ & 8) OnOnBodyState();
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

void TZSPUService::SendMotionState(bool forced) {
  const uint32_t state = gpio_override_ ? gpio_override_value_ : motion_state_;
  if (!forced && state == last_motion_state_) return;
  const uint32_t gpio = state == 4 ? 1 : state;
  if (const spu::Status status = radio_set_baseband_gpio(gpio); status != spu::kOk) {
    TZ_LOG(1, "setBasebandGpioMotion,context,0x%x,result,0x%08x", gpio, status);
  }
  if (link_configuration_ & 1) SendBasebandMessage('A', static_cast<uint8_t>(state));
  last_motion_state_ = state;
  if (mms_) {
    const uint8_t note[5] = {static_cast<uint8_t>(motion_state_)};
    (void)SPU_service_notify(mms_.descriptor(), std::as_bytes(std::span(note)), this);
  }
}

void TZSPUService::SendCoexistence(bool forced) {
  const uint8_t value = coexistence_override_ ? coexistence_override_value_ : coexistence_default_;
  if (!forced && value == last_coexistence_ && coexistence_override_ == coexistence_sent_override_)
    return;
  if (link_configuration_ & 2) SendBasebandMessage('C', value);
  last_coexistence_ = value;
  coexistence_sent_override_ = coexistence_override_;
}

void TZSPUService::SendBasebandMessage(uint8_t kind, uint8_t value) {
  const BasebandMessage message{
      .timestamp = SPU_get_current_timestamp().count(), .kind = kind, .value = value};
  spu::Bytes bytes = base::BytesOf(message);
  if (kind == 'B') bytes = bytes.first(11);
  if (kind == 'B') {
    std::array<std::byte, 11> hello;
    std::copy(bytes.begin(), bytes.end(), hello.begin());
    hello[1] = std::byte{0x0B};
    SPU_service_dispatch_data(descriptor(), kBasebandType, kBasebandFlags,
                              SPU_get_current_timestamp(), hello);
    return;
  }
  SPU_service_dispatch_data(descriptor(), kBasebandType, kBasebandFlags,
                            SPU_get_current_timestamp(), bytes);
}

// Log drain.

void TZSPUService::SendLogReport(void* refcon, const log::LogReport& report) {
  static_cast<TZSPUService*>(refcon)->sendReport(report);
}

void TZSPUService::DrainLog() {
  if (!hostAwake()) return;
  log::Drain(static_cast<uint8_t>(configuration_.log_level) != 255, SendLogReport, this);
}

// Subscriptions.

void TZSPUService::OnActivity() {
  const ActivityRecord record = activity_.latest();
  last_activity_ = record;
  reported_ |= 1;
  SendActivity(record);
  const bool stationary = (record.code & class_code::kStatic) != 0;
  if (stationary == stationary_) return;
  const uint64_t now = SPU_get_current_timestamp().count();
  if (stationary) {
    stationary_tag_ = stationary_interval_tag_;
    stationary_start_ = now;
  } else {
    sendReport(StationaryReport{
        .tag = stationary_tag_, .start = stationary_start_, .duration = now - stationary_start_});
  }
  stationary_ = stationary;
}

void TZSPUService::OnMotionStateCode() {
  const uint16_t code = motion_state_code_.latest();
  if ((code & 0xFF) == (last_motion_code_ & 0xFF)) return;
  last_motion_code_ = code;
  sendReport(ShortReport{.code = 28, .value = {uint8_t(code), uint8_t(code >> 8)}});
}

void TZSPUService::SendActivity(const ActivityRecord& record) {
  const auto* r = reinterpret_cast<const std::byte*>(&record);
  std::array<std::byte, 103> report{};
  const auto copy = [&](size_t to, size_t from, size_t width) {
    std::copy_n(r + from, width, report.begin() + to);
  };
  report[0] = std::byte{3};
  constexpr std::array<std::array<uint8_t, 3>, 21> kFields = {{
      {1, 12, 1},   {2, 16, 1},    {3, 20, 1},   {4, 8, 4},    {8, 24, 1},  {9, 28, 2},
      {11, 32, 1},  {24, 40, 8},   {32, 48, 4},  {36, 56, 1},  {37, 60, 1}, {38, 140, 1},
      {39, 144, 1}, {40, 112, 16}, {56, 128, 8}, {64, 136, 4}, {68, 68, 8}, {76, 76, 4},
      {80, 88, 16}, {96, 80, 4},   {100, 64, 1},
  }};
  for (const auto& [to, from, width] : kFields) copy(to, from, width);
  copy(101, 104, 1);
  copy(102, 108, 1);
  (void)base::Store(std::span(report), base::Le<uint32_t>(activity_sequence_++), 12);
  (void)base::Store(std::span(report), base::Le<uint64_t>(SPU_get_current_timestamp().count()), 16);
  sendReport(report);
}

void TZSPUService::OnStepCount() {
  last_step_count_ = step_count_.latest();
  reported_ |= 2;
  SendStepCount(last_step_count_);
}

void TZSPUService::OnStepExtras() { step_extras_ = step_extras_event_.latest(); }

void TZSPUService::SendStepCount(const StepCountRecord& record) {
  const auto* r = reinterpret_cast<const std::byte*>(&record);
  std::array<std::byte, 65> report{};
  const auto copy = [&](size_t to, size_t from, size_t width) {
    std::copy_n(r + from, width, report.begin() + to);
  };
  report[0] = std::byte{4};
  copy(1, 4, 2);
  copy(4, 0, 4);
  std::copy_n(base::BytesOf(step_extras_).begin(), 16, report.begin() + 8);
  (void)base::Store(std::span(report), base::Le<uint32_t>(step_sequence_++), 24);
  copy(28, 8, 8);
  const uint32_t at16 = *base::Load<base::Le<uint32_t>>(base::BytesOf(record), 16);
  report[36] = std::byte{static_cast<uint8_t>(at16 < 256 ? at16 : 0)};
  copy(37, 20, 2);
  copy(40, 56, 4);
  const uint64_t at32 = *base::Load<base::Le<uint64_t>>(base::BytesOf(record), 32);
  const uint64_t now = SPU_get_current_timestamp().count();
  (void)base::Store(std::span(report), base::Le<uint32_t>(at32 == 0 ? 0 : uint32_t(now - at32)),
                    44);
  report[48] = std::byte{step_extras_.windowed};
  (void)base::Store(std::span(report), step_extras_.window, 49);
  (void)base::Store(std::span(report), step_extras_.altitude, 51);
  (void)base::Store(std::span(report), step_extras_.noise, 53);
  (void)base::Store(std::span(report), step_extras_.temperature_tenths, 57);
  copy(61, 64, 4);
  sendReport(report);
}

void TZSPUService::OnMotionState() {
  const MotionStateRecord record = motion_state_event_.latest();
  motion_state_ = record.count <= 0 ? 1 : StateOfCode(record.code);
  SendMotionState(false);
}

void TZSPUService::OnSystemNotification() {
  const std::array<uint32_t, 3> words = system_notification_.latest();
  SPU_service_broadcast(spu::broadcast_code::kMotion, 0, std::as_bytes(std::span(words)), this);
}

void TZSPUService::OnOnBodyState() {
  const uint64_t state = on_body_state_.latest();
  reported_ |= 8;
  sendReport(ShortReport{.code = 13, .value = {uint8_t(state), uint8_t(state >> 32)}});
}

void TZSPUService::OnCompassCalibration() {
  sendReport(CompassReportOf(compass_calibration_.latest()));
}

// Accelerometer.

spu::Status TZSPUService::ListenToBasebandSpeed() {
  SPUServiceDescriptor* baseband = SPU_service_find_by_name("baseband");
  if (baseband == nullptr) return spu::kNotFound;
  return SPU_service_register_data_callback(baseband, OnBasebandSpeed, this, this);
}

void TZSPUService::OnBasebandSpeed(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  auto& self = *static_cast<TZSPUService*>(refcon);
  const spu::Bytes packet = report.payload;
  if (packet.size() != kSpeedPacketBytes || packet[0] != std::byte{'A'}) {
    TZ_LOG(1, "Invalid speed packet!");
    return;
  }
  std::array<std::byte, kSpeedPacketBytes> speed;
  std::copy(packet.begin(), packet.end(), speed.begin());
  Publish(EventId::kBasebandSpeed, speed);
  std::array<std::byte, 8> accepted{std::byte{'!'}};
  std::copy(packet.begin() + 1, packet.end(), accepted.begin() + 1);
  self.sendReport(accepted);
}

void TZSPUService::OnAccelerometerReport(void* refcon, SPUServiceDescriptor*,
                                         const spu::Report& report) {
  auto& self = *static_cast<TZSPUService*>(refcon);
  if (report.header == nullptr || report.type() != 194) return;
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading || reading->status != 0) return;
  self.accelerometer_ring_.publish(EventId::kAccelerometer,
                                   {.x = reading->value[0],
                                    .y = reading->value[1],
                                    .z = reading->value[2],
                                    .timestamp = report.timestamp().count()});
}

void TZSPUService::OnAccelerometerDemand() {
  const uint32_t interval = accelerometer_demand_.demandCount() > 0 ? 10000 : 0;
  (void)accelerometer_.setProperty(0, interval, this);
}

}  // namespace tz
