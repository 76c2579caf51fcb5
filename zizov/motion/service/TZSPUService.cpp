// "tza": start-up, the host's properties and notifications, reports and wakes, the baseband link,
// and what the motion events carry to the host. Its commands are in TZSPUServiceCommands.cpp.
#include "zizov/motion/service/TZSPUService.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/board/gpio.h"
#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

constexpr size_t kStackBytes = 12288;
constexpr unsigned kPriority = 11;
constexpr uint16_t kBasebandType = 244;
constexpr uint32_t kBasebandFlags = 4;

constexpr uint8_t kHidDescriptor[21] = {0x06, 0x0C, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                        0x85, 0x00, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                        0x75, 0x08, 0x95, 0x05, 0x81, 0x02, 0xC0};

/// The wake class of each reason 1 to 9.
constexpr uint8_t kWakeClass[10] = {33, 5, 33, 33, 6, 33, 5, 33, 33, 26};

/// Report 24: a compass calibration as the host reads it.
struct CompassCalibrationReport {
  uint8_t code = 24;
  uint8_t level;
  uint8_t first_flag;
  uint8_t state;
  uint8_t third_flag;
  base::Le<float> offset[3];  ///< µT, the hard-iron offset of each axis.
  base::Le<float> scale[3];   ///< The matrix's diagonal.
  // The first eight bytes of the record's direction, copied raw; its element 2 follows in value2.
  std::byte words[8];
  base::Le<float> value2;
  base::Le<float> quality;
  base::Le<float> value1;
  base::Le<float> fit;
  base::Le<float> value0;
  base::Le<float> value;
  // Sixteen bytes copied raw from the record's confidence onwards, so the record's layout from
  // there on is part of this report.
  std::byte tail[16];
};
static_assert(sizeof(CompassCalibrationReport) == 77 &&
              offsetof(CompassCalibrationReport, offset) == 5 &&
              offsetof(CompassCalibrationReport, words) == 29 &&
              offsetof(CompassCalibrationReport, tail) == 61);

// Flattens a calibration record into the report. The meaning of fit depends on the level: coverage
// at level 2, spread at the others, so a reader has to look at level first.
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
    // Indices 0, 4 and 8 are the diagonal of the 3 by 3 matrix. The offset is the linear term
    // divided by the scale with its sign turned: a linear term of -30 with a scale of 2 gives 15.
    // A zero scale yields an offset of 0 instead of a division by zero.
    const float scale = record.matrix[4 * i];
    report.scale[i] = scale;
    report.offset[i] = scale != 0.0f ? -record.linear[i] / scale : 0.0f;
  }
  std::memcpy(report.words, &record.direction, sizeof(report.words));
  std::memcpy(report.tail, &record.confidence, sizeof(report.tail));
  return report;
}

// Sent once per stationary interval, when it ends; start and duration are in the units of the SPU
// timestamp.
struct StationaryReport {
  uint8_t code = 42;
  uint8_t tag;
  base::Le<uint64_t> start;
  base::Le<uint64_t> duration;
};
static_assert(sizeof(StationaryReport) == 18);

// The header is stored low byte first, so the message begins with 0x00, 0x0C. SendBasebandMessage
// sends all 12 bytes, except for kind 'B', which goes out shorter and with another second byte.
struct BasebandMessage {
  base::Le<uint16_t> header{0x0C00};
  base::Le<uint64_t> timestamp;
  uint8_t kind;
  uint8_t value;
};
static_assert(sizeof(BasebandMessage) == 12);

/// The motion state of a classifier code.
uint32_t StateOfCode(uint32_t code) {
  // Codes are matched whole, not bit by bit: 1 and 2 give 0, but 3 is not listed and falls to the
  // default, 1. That is also the state OnMotionState uses when a record holds no count.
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
  // Two loops are in play from here on: the loop passed in, which carries the sensor callbacks and
  // most subscriptions, and "tza", created here. A missing accelerometer callback or gyroscope
  // ends the start-up early with ready_ still false, whereas a missing "mms" or baseband service
  // is only logged.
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
  // Put on "tza", so ExecuteCommands runs there and not on the loop that delivers the sensor
  // reports.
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
  // Unlike the subscriptions above, this one is delivered on "tza", so OnMotionState and the
  // baseband messages it causes run there.
  motion_state_event_.subscribeOn<&TZSPUService::OnMotionState>(*loop_, this);
  motion_state_event_.arm();
  SendBasebandMessage('B', 0);
  // Forced, because there is no earlier state to compare with: the GPIO has to be set even if the
  // first state equals the initial value of last_motion_state_.
  SendMotionState(true);
  system_notification_.subscribeOn<&TZSPUService::OnSystemNotification>(loop, this);
  system_notification_.arm();
  compass_calibration_.subscribeOn<&TZSPUService::OnCompassCalibration>(loop, this);
  compass_calibration_.arm();
  on_body_state_.subscribeOn<&TZSPUService::OnOnBodyState>(loop, this);
  {
    // The modules are started from the sensor loop but are handed "tza" as their loop, so its gate
    // is held for the whole walk.
    kernel::GateGuard gate(*loop_);
    for (TZMotionModule* module : MotionModules()) module->start(*loop_, *this);
  }
  // Set last: until then notify() answers a link configuration with kError.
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
      // Property 212 is written as four bytes but read back as one, 0 or 1.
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
    // The smaller of the two sizes bounds the copy, so neither the record nor the caller's data is
    // overrun; empty data publishes a record of zeros.
    std::memcpy(&record, data.data(), std::min(data.size(), sizeof(record)));
    Publish(EventId::kPropertyData, record);
    return spu::kOk;
  }
  if (key != 212 && key != 213) return spu::kUnsupported;
  // The value has to be exactly four bytes long; otherwise neither property changes and nothing is
  // published.
  const std::optional<uint32_t> value = spu::LoadExactly<uint32_t>(data);
  if (!value) return spu::kBadArgument;
  if (key == 212) {
    property_212_ = *value != 0;
  } else {
    property_213_ = *value;
  }
  // Both values go out together whichever was written, so a subscriber needs no memory of the
  // other one. Writing 7 to property 212 publishes enabled as true with the interval unchanged.
  Publish(EventId::kServiceProperty,
          ServiceProperties{.enabled = property_212_, .interval = property_213_});
  return spu::kOk;
}

spu::Status TZSPUService::notify(uint32_t flags, Bytes data, Context, spu::ReplyCallback reply) {
  // Two equal leading words mark a new tag for stationary intervals. This form needs neither a
  // reply callback nor a finished start-up; data that does not match falls through to the link
  // configuration below.
  if (flags == 2 && data.size() >= 8 &&
      base::Load<uint32_t>(data, 0) == base::Load<uint32_t>(data, 4)) {
    stationary_interval_tag_ = static_cast<uint8_t>(data[0]);
    return spu::kOk;
  }
  if (!reply || !ready_) return spu::kError;
  if (data.size() != 3 || data[0] != std::byte{'@'}) return spu::kUnsupported;
  // The length check above guarantees the two bytes read here. The bytes '@', 0x03, 0x00 give
  // configuration 3: bit 0 turns on the 'A' messages of SendMotionState, bit 1 the 'C' messages of
  // SendCoexistence.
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
    // Forced, since both values may have been recorded as sent while their bit was off; an
    // unforced call would then drop them as unchanged.
    SendMotionState(true);
    SendCoexistence(true);
  }
  // The outcome for the caller travels in the reply, so even a configuration answered with
  // kBadArgument returns kOk here.
  return spu::kOk;
}

void TZSPUService::endpointPowerChanged(SPUEndpoint&, bool on) {
  kernel::LockGuard guard(lock_);
  // A power change also settles a pending wake: on turns kWaking into kAwake, and off returns to
  // kAsleep, from which wake() can send a new report.
  host_state_ = on ? kAwake : kAsleep;
}

void TZSPUService::sensorRateChanged(uint32_t argument, Bytes rate, Context context) {
  // The argument is non-zero for a removal.
  if (context.identity() != gyroscope_.descriptor() || argument != 0) return;
  // Turns a rate into a period in microseconds: 200 Hz becomes 5000. A zero rate, or data too
  // short to hold one, is published as 0 and never reaches the division.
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
  // One wake report is enough per sleep. The state moves to kWaking under the same lock, so a
  // second caller returns here until the endpoint's power changes.
  if (host_state_ == kWaking || host_state_ == kAwake) return;
  TZ_LOG(1, "Waking AP.  reason=%d", reason);
  host_state_ = kWaking;
  // The class goes into the upper half of the flags: reason 4 has class 6 and gives 0x60002.
  // Reasons outside 1 to 9 use class 33 and do not index the table.
  const uint32_t wake_class = reason < 10 && reason > 0 ? kWakeClass[reason] : 33;
  sendReport(ShortReport{.code = kWakeReport, .value = {reason}}, (wake_class << 16) | 2);
}

void TZSPUService::SendMotionState(bool forced) {
  const uint32_t state = gpio_override_ ? gpio_override_value_ : motion_state_;
  // An unchanged state is dropped unless forced, so the baseband sees changes only. The comparison
  // uses the state after the override, not the classifier's own.
  if (!forced && state == last_motion_state_) return;
  // The GPIO has no value of its own for state 4 and shows it as 1, while the 'A' message still
  // carries 4. A change from 1 to 4 therefore repeats the GPIO value but sends a new message.
  const uint32_t gpio = state == 4 ? 1 : state;
  if (const spu::Status status = radio_set_baseband_gpio(gpio); status != spu::kOk) {
    TZ_LOG(1, "setBasebandGpioMotion,context,0x%x,result,0x%08x", gpio, status);
  }
  if (link_configuration_ & 1) SendBasebandMessage('A', static_cast<uint8_t>(state));
  last_motion_state_ = state;
  if (mms_) {
    // The first byte is the classifier's state, without the override; the other four are zero.
    const uint8_t note[5] = {static_cast<uint8_t>(motion_state_)};
    (void)SPU_service_notify(mms_.descriptor(), std::as_bytes(std::span(note)), this);
  }
}

void TZSPUService::SendCoexistence(bool forced) {
  const uint8_t value = coexistence_override_ ? coexistence_override_value_ : coexistence_default_;
  // Turning the override on or off counts as a change even when the value stays the same, so a
  // message still goes out in that case.
  if (!forced && value == last_coexistence_ && coexistence_override_ == coexistence_sent_override_)
    return;
  if (link_configuration_ & 2) SendBasebandMessage('C', value);
  // Recorded even when bit 1 is clear and nothing was sent, which is why notify() forces a resend
  // after a new link configuration.
  last_coexistence_ = value;
  coexistence_sent_override_ = coexistence_override_;
}

void TZSPUService::SendBasebandMessage(uint8_t kind, uint8_t value) {
  const BasebandMessage message{
      .timestamp = SPU_get_current_timestamp().count(), .kind = kind, .value = value};
  spu::Bytes bytes = base::BytesOf(message);
  // Kind 'B' leaves out the value byte, so 11 bytes are sent. The second byte is then changed from
  // 0x0C to 0x0B, which keeps it equal to the number of bytes sent, in a copy because the view of
  // the message is read-only.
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
  // While the host is not awake nothing is drained; the log is left as it is for a later signal.
  if (!hostAwake()) return;
  log::Drain(static_cast<uint8_t>(configuration_.log_level) != 255, SendLogReport, this);
}

// Subscriptions.

void TZSPUService::OnActivity() {
  const ActivityRecord record = activity_.latest();
  last_activity_ = record;
  reported_ = kActivityReported.with(reported_, true);
  SendActivity(record);
  const bool stationary = (record.code & class_code::kStatic) != 0;
  // Each record is reported above, but only a change of the static bit goes further. Entering
  // notes the start and leaving reports the interval: 1,000,000 to 4,500,000 gives a duration of
  // 3,500,000.
  if (stationary == stationary_) return;
  const uint64_t now = SPU_get_current_timestamp().count();
  if (stationary) {
    // The tag is fixed at the start, so a new tag received through notify() during an interval
    // applies only to the next one.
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
  // The low byte alone decides. From 0x0105, a code of 0x0205 sends nothing, while 0x0206 sends
  // the bytes 0x06 and 0x02.
  if ((code & 0xFF) == (last_motion_code_ & 0xFF)) return;
  last_motion_code_ = code;
  sendReport(
      ShortReport{.code = kMotionStateCodeReport, .value = {uint8_t(code), uint8_t(code >> 8)}});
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
  // Each entry is a report offset, a record offset and a width: {9, 28, 2} copies record bytes 28
  // and 29 to 9 and 10. The offsets are plain numbers, so a changed ActivityRecord layout needs
  // this table changed with it. With the code, the two copies below, the sequence number at 12 and
  // the time at 16, all 103 bytes are filled.
  for (const auto& [to, from, width] : kFields) copy(to, from, width);
  copy(101, 104, 1);
  copy(102, 108, 1);
  (void)base::Store(std::span(report), base::Le<uint32_t>(activity_sequence_++), 12);
  (void)base::Store(std::span(report), base::Le<uint64_t>(SPU_get_current_timestamp().count()), 16);
  sendReport(report);
}

void TZSPUService::OnStepCount() {
  last_step_count_ = step_count_.latest();
  reported_ = kStepCountReported.with(reported_, true);
  SendStepCount(last_step_count_);
}

// Only stores the extras; they reach the host with the next step count report.
void TZSPUService::OnStepExtras() { step_extras_ = step_extras_event_.latest(); }

void TZSPUService::SendStepCount(const StepCountRecord& record) {
  const auto* r = reinterpret_cast<const std::byte*>(&record);
  // Starts as zeros, and bytes 3 and 39 stay so because no field is written there. As in
  // SendActivity, the copies below depend on the record's byte layout.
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
  // A value too large for one byte is sent as 0 rather than cut: 300 gives 0, not 44.
  report[36] = std::byte{static_cast<uint8_t>(at16 < 256 ? at16 : 0)};
  copy(37, 20, 2);
  copy(40, 56, 4);
  const uint64_t at32 = *base::Load<base::Le<uint64_t>>(base::BytesOf(record), 32);
  // The word at 32 is a timestamp, and the report carries the time elapsed since then: 8,400,000
  // at a present time of 9,000,000 gives 600,000. A zero timestamp gives 0 instead of the whole
  // running time.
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
  reported_ = kOnBodyReported.with(reported_, true);
  // The state packs two values into 64 bits; the lowest byte of each 32-bit half is sent, so
  // 0x0000000200000001 becomes 1 and 2.
  sendReport(
      ShortReport{.code = kOnBodyStateReport, .value = {uint8_t(state), uint8_t(state >> 32)}});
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
  // The exact length is required before the copies below, which fill arrays of fixed size.
  if (packet.size() != kSpeedPacketBytes || packet[0] != std::byte{'A'}) {
    TZ_LOG(1, "Invalid speed packet!");
    return;
  }
  std::array<std::byte, kSpeedPacketBytes> speed;
  std::copy(packet.begin(), packet.end(), speed.begin());
  Publish(EventId::kBasebandSpeed, speed);
  // The host gets the packet back with '!' in place of its leading 'A'. The copy holds eight
  // bytes, so kSpeedPacketBytes must not exceed eight.
  std::array<std::byte, 8> accepted{std::byte{'!'}};
  std::copy(packet.begin() + 1, packet.end(), accepted.begin() + 1);
  self.sendReport(accepted);
}

void TZSPUService::OnAccelerometerReport(void* refcon, SPUServiceDescriptor*,
                                         const spu::Report& report) {
  auto& self = *static_cast<TZSPUService*>(refcon);
  // Reports without a header or of another type are skipped before they are parsed, and a reading
  // with a non-zero status is dropped, so subscribers to the ring see valid samples only.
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
  // The number of subscribers does not matter, only whether there are any: the first sets the
  // interval to 10000, and once the last has gone it is set to 0.
  const uint32_t interval = accelerometer_demand_.demandCount() > 0 ? 10000 : 0;
  (void)accelerometer_.setProperty(0, interval, this);
}

}  // namespace tz
