#include "zizov/motion/modules/TZSensorFeeds.h"

#include <cmath>
#include <cstring>

#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"
#include "zizov/motion/service/TZSensorReports.h"

namespace tz {
namespace {

constexpr uint16_t kMagnetometerReport = 195;
constexpr uint16_t kPressureReport = 196;
constexpr uint32_t kIntervalKey = 0;
constexpr uint32_t kNameKey = 16;
constexpr uint64_t kSlowAfter = 2'000'000;  ///< µs still before the pressure slows down.
constexpr uint64_t kFastAfter = 5'000'000;  ///< µs moving before it speeds up.
/// Pressure sensors whose rate stays fast whenever they are demanded.
constexpr char kFixedRateName[] = "Bosch-J";
// Within the whole report, header included.
constexpr size_t kPressureTimestamp = 10, kPressureRaw = 26, kPressureTemperature = 30;
constexpr size_t kHeaderBytes = sizeof(SPUReportHeader);

struct RangeReport {
  uint8_t code = 31;
  uint8_t zero[3] = {};
  base::Le<float> maximum, minimum;  ///< µT.
};
static_assert(sizeof(RangeReport) == 12);

template <typename T>
T Word(const std::byte* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

// Activity relay.

void TZActivityRelay::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  raw_.subscribeOn<&TZActivityRelay::OnActivity>(loop, this);
  raw_.arm();
}

bool TZActivityRelay::SameActivity(const ActivityRecord& a, const ActivityRecord& b) {
  const auto* x = reinterpret_cast<const std::byte*>(&a);
  const auto* y = reinterpret_cast<const std::byte*>(&b);
  struct Field {
    size_t offset, width;
  };
  constexpr Field kCompared[] = {{0, 12}, {16, 4}, {24, 4}, {20, 2}, {52, 4},
                                 {72, 4}, {80, 4}, {88, 8}, {56, 4}, {96, 4}};
  for (const Field& f : kCompared) {
    if (std::memcmp(x + f.offset, y + f.offset, f.width) != 0) return false;
  }
  return true;
}

void TZActivityRelay::OnActivity() {
  const ActivityRecord record = raw_.latest();
  if (relayed_ && !service_->hostAwake() && SameActivity(record, last_)) return;
  Publish(EventId::kActivity, record);
  last_ = record;
  relayed_ = true;
}

// GPS-speed relay.

void TZGpsSpeedRelay::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) == 5) Publish(Event(EventId::kGpsSpeed), command.data());
}

// Magnetometer feed.

void TZMagnetometerFeed::start(RunLoop&, TZSPUService& service) {
  service_ = &service;
  magnetometer_ = {SPU_service_find(0xFF00, 10), service.sensorLoop()};
  if (!magnetometer_ || magnetometer_.registerCallback(OnReport, this, this) != spu::kOk) return;
  (void)magnetometer_.setProperty(kIntervalKey, kInterval, this);
}

void TZMagnetometerFeed::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) == 23) reset_.store(true);
}

void TZMagnetometerFeed::ResetRange() {
  minimum_ = FLT_MAX;
  maximum_ = -1.0f;
  counter_ = 0;
}

void TZMagnetometerFeed::OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  static_cast<TZMagnetometerFeed*>(refcon)->Take(report);
}

void TZMagnetometerFeed::Take(const spu::Report& report) {
  if (report.header == nullptr || report.type() != kMagnetometerReport) return;
  const std::optional<AxisReading> reading = AxisReading::From(report);
  if (!reading) return;
  if (reset_.exchange(false)) ResetRange();
  const std::array<float, 3>& field = reading->value;
  ring_.publish(EventId::kMagnetometer, {.x = field[0],
                                         .y = field[1],
                                         .z = field[2],
                                         .fourth = reading->temperature,
                                         .timestamp = report.timestamp().count()});
  const float magnitude = Norm(field);
  minimum_ = std::fmin(minimum_, magnitude);
  maximum_ = std::fmax(maximum_, magnitude);
  counter_ = (counter_ + 1) % kRangePeriod;
  if (counter_ == 0) service_->sendReport(RangeReport{.maximum = maximum_, .minimum = minimum_});
}

// Pressure feed.

void TZPressureFeed::start(RunLoop& loop, TZSPUService& service) {
  pressure_ = {SPU_service_find(0x20, 0x31), service.sensorLoop()};
  if (!pressure_ || pressure_.registerCallback(OnReport, this, this) != spu::kOk) return;
  std::array<char, 16> name{};
  spu::Reply reply(std::as_writable_bytes(std::span(name)));
  if (pressure_.read(kNameKey, reply, this) == spu::kOk &&
      std::memcmp(name.data(), kFixedRateName, sizeof(kFixedRateName) - 1) == 0) {
    adaptive_ = false;
  }
  demand_.watchOn<&TZPressureFeed::OnDemand>(loop, this);
  activity_.subscribeOn<&TZPressureFeed::OnActivity>(loop, this);
  activity_.arm();
  fit_event_.subscribeOn<&TZPressureFeed::OnBiasFit>(*service.sensorLoop(), this);
  fit_event_.arm();
  OnDemand();
}

void TZPressureFeed::SetRate(Rate rate, uint64_t now) {
  rate_ = rate;
  reference_ = now;
  const uint32_t interval = rate == kFast ? kFastInterval : rate == kSlow ? kSlowInterval : 0;
  (void)pressure_.setProperty(kIntervalKey, interval, this);
}

void TZPressureFeed::OnDemand() {
  const bool demanded = demand_.demandCount() > 0;
  if (demanded == running_) return;
  running_ = demanded;
  SetRate(demanded ? kFast : kOff, 0);
}

void TZPressureFeed::OnActivity() {
  if (!adaptive_ || rate_ == kOff) return;
  const ActivityRecord record = activity_.latest();
  const uint64_t time = record.timestamp;
  const bool stationary = (record.code & class_code::kStatic) != 0;
  if (reference_ == 0) reference_ = time;
  if (rate_ == kSlow) {
    if (stationary) reference_ = time;
    if (time - reference_ > kSlowAfter) SetRate(kFast, time);
  } else {
    if (!stationary) reference_ = time;
    if (time - reference_ > kFastAfter) SetRate(kSlow, time);
  }
}

void TZPressureFeed::OnBiasFit() {
  const std::array<std::byte, 16> command = fit_event_.latest();
  fit_ = {.coefficient = Word<float>(command.data() + 4),
          .offset = Word<float>(command.data() + 8),
          .temperature_limit = Word<float>(command.data() + 12)};
}

void TZPressureFeed::OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  static_cast<TZPressureFeed*>(refcon)->Take(report);
}

void TZPressureFeed::Take(const spu::Report& report) {
  if (report.header == nullptr || report.type() != kPressureReport) return;
  if (report.payload.size() + kHeaderBytes < kPressureTemperature + 4) return;
  const std::byte* raw = report.payload.data() + (kPressureRaw - kHeaderBytes);
  const float t = static_cast<float>(Word<int32_t>(report.payload.data() +
                                                   (kPressureTemperature - kHeaderBytes))) /
                  65536.0f;
  const float p = static_cast<float>(Word<int32_t>(raw)) * 125.0f / 8192.0f;
  const float corrected =
      fit_.offset + (p - fit_.coefficient * std::fmin(t, fit_.temperature_limit));
  static_assert(kPressureTimestamp == offsetof(SPUReportHeader, timestamp));
  ring_.publish(EventId::kPressure,
                {.pressure = corrected, .temperature = t, .timestamp = report.timestamp().count()});
}

}  // namespace tz
