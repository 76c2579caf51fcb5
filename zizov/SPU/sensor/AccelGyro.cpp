#include "zizov/SPU/sensor/AccelGyro.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "zizov/SPU/sensor/SensorStatistics.h"

namespace {

using spu::Status;

namespace key {
inline constexpr uint32_t kFilter = 4, kRange = 6, kMotionOn = 9, kTuning = 25, kFilters = 54,
                          kRanges = 55, kFastPathSize = 81, kMotion = 85, kActivity = 208;
}

constexpr uint8_t kAccelDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0x03, 0x00, 0xA1, 0x01, 0x15, 0x00,
                                        0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x16, 0x81, 0x02, 0xC0};
constexpr uint8_t kGyroDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0x09, 0x00, 0xA1, 0x01, 0x15, 0x00,
                                       0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x16, 0x81, 0x02, 0xC0};
constexpr uint16_t kGyroType = 193, kAccelType = 194, kFastPathType = 211;
constexpr int32_t kAccelDiagonal = 16000, kGyroDiagonal = 3997;
constexpr uint32_t kAccelSettle = 10'000, kGyroSettle = 40'000;

/// What an accelerometer's fast-path client gets of each sample.
struct [[gnu::packed]] FastPathRecord {
  base::Le<uint32_t> type;
  base::Le<uint64_t> reserved_time;
  base::Le<uint16_t> sequence;
  base::Le<uint32_t> reserved;
  base::Le<int32_t> x, y, z, temperature;
};
static_assert(sizeof(FastPathRecord) == 34);

/// {mode, threshold, duration}, as properties 9 and 85 carry them.
struct MotionRecord {
  base::Le<uint32_t> mode;
  base::Le<int32_t> threshold;
  base::Le<uint32_t> duration;
};

Status ListValues(std::span<const SensorTableEntry> table, spu::Reply& reply, size_t most) {
  reply.SetLength(0);
  for (size_t i = 0; i < std::min(table.size(), most); ++i)
    SPU_TRY(reply.Append(static_cast<uint32_t>(table[i].key)));
  return spu::kOk;
}

}  // namespace

// The shared layer.

Status AccelGyroSensor::start(RunLoop&) {
  // Without its chip the sensor is not listed.
  if (driver_ == nullptr) return spu::kNoDevice;
  setRateTable(driver_->rates());
  return spu::kOk;
}

void AccelGyroSensor::systemReady(RunLoop& loop) {
  setUpChannels(name(), SPU_sensor_statistics(name()));
  PellumSensor::systemReady(loop);
}

void AccelGyroSensor::printStatus(uint32_t kind, spu::Reply& stream) {
  PellumSensor::printStatus(kind, stream);
  if (kind == 3) driver_->printStatus(sensor_, stream);
}

Status AccelGyroSensor::getProperty(uint32_t key, Reply& reply, Context context) {
  if (driver_ != nullptr && !locked()) {
    const Status status = driver_->driverGetProperty(key, reply);
    if (status != spu::kUnsupported) return status;
  }
  return VelmoAxisSensor::getProperty(key, reply, context);
}

Status AccelGyroSensor::setProperty(uint32_t key, Bytes data, Context context) {
  if (driver_ != nullptr && !locked()) {
    const Status status = driver_->driverSetProperty(key, data, context);
    if (status != spu::kUnsupported) return status;
  }
  return VelmoAxisSensor::setProperty(key, data, context);
}

/// value × range / reference, multiplied first, so that a smaller range does not read as 0.
int32_t AccelGyroSensor::ScaleToRange(int64_t value, uint32_t range) const {
  if (range == reference_range_ || reference_range_ == 0) return static_cast<int32_t>(value);
  return base::SaturateCast<int32_t>(value * range / reference_range_);
}

// The accelerometer.

Accel::Accel()
    : AccelGyroSensor(AccelGyroDriver::kAccel, kAccelSettle, kAccelDiagonal, kReferenceRange) {}

Status Accel::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kAccelDescriptor)));
}

void Accel::sample(const std::array<int16_t, 3>& raw, base::Micros time, int32_t temperature) {
  if (!acceptSample(time)) return;
  closeGap(time);
  std::array<int32_t, 3> value = axisMatrix().Apply({raw[0], raw[1], raw[2]});
  if (outputMode() == kCalibrated) {
    for (int32_t& axis : value) axis = ScaleToRange(axis / 1000, range_);
  }
  emitAxisSample(kAccelType, time, temperature, value, 0);
  WriteFastPath(value, time, temperature);
  if (hardware_motion_ == 0 && motion_.mode == 1) DetectMotion(value, time, temperature);
}

void Accel::WriteFastPath(const std::array<int32_t, 3>& value, base::Micros time,
                          int32_t temperature) {
  const FastPathRecord record{.type = kFastPathType,
                              .reserved_time = 0x7FFFFFFFFFFFFFFF,
                              .sequence = fast_sequence_++,
                              .reserved = 0,
                              .x = value[0],
                              .y = value[1],
                              .z = value[2],
                              .temperature = temperature};
  for (const SPUClient* client : fast_path_) {
    if (client != nullptr) PingPongBuffer::write(client, time, base::BytesOf(record));
  }
}

/// Once every axis has stayed at or above the threshold for the duration, each further sample is
/// sent again as an event.
void Accel::DetectMotion(const std::array<int32_t, 3>& value, base::Micros time,
                         int32_t temperature) {
  const bool below = std::ranges::all_of(value, [&](int32_t axis) {
    return (axis < 0 ? -int64_t{axis} : int64_t{axis}) < motion_.threshold;
  });
  if (below) {
    motion_running_ = false;
    return;
  }
  if (!motion_running_) {
    motion_running_ = true;
    motion_start_ = time;
  }
  if ((time - motion_start_).count() > motion_.duration)
    emitAxisSample(kAccelType, time, temperature, value, 1);
}

Status Accel::attachClient(SPUClient& client) {
  for (SPUClient*& slot : fast_path_) {
    if (slot == nullptr) {
      slot = &client;
      return spu::kOk;
    }
  }
  return SPU_FAIL(spu::kNoResources);
}

Status Accel::detachClient(SPUClient& client) {
  for (SPUClient*& slot : fast_path_) {
    if (slot == &client) slot = nullptr;
  }
  return spu::kOk;
}

Status Accel::getProperty(uint32_t key, Reply& reply, Context context) {
  if (locked() || !hasDriver()) return AccelGyroSensor::getProperty(key, reply, context);
  // The driver's keys come first: its trims shadow the tuning pair under key 25.
  if (const Status status = driver().driverGetProperty(key, reply); status != spu::kUnsupported)
    return status;
  switch (key) {
    case key::kFilter:
      return reply.Set(driver().filter());
    case key::kRange:
      return reply.Set(range_);
    case key::kTuning:
      return reply.Set(static_cast<uint32_t>(uint64_t{tuning_a_} * tuning_b_ / 100));
    case key::kFilters:
      return ListValues(driver().filters(), reply, 58);
    case key::kRanges:
      return ListValues(driver().ranges(AccelGyroDriver::kAccel), reply, 58);
    case key::kFastPathSize:
      return reply.Set(static_cast<uint32_t>(sizeof(FastPathRecord)));
    case key::kMotion:
      if (motion_.mode > 1) return spu::kUnsupported;
      return reply.Set(MotionRecord{
          .mode = motion_.mode, .threshold = motion_.threshold, .duration = motion_.duration});
    default:
      return AccelGyroSensor::getProperty(key, reply, context);
  }
}

Status Accel::setProperty(uint32_t key, Bytes data, Context context) {
  if (locked() || !hasDriver()) return AccelGyroSensor::setProperty(key, data, context);
  if (const Status status = driver().driverSetProperty(key, data, context);
      status != spu::kUnsupported)
    return status;
  const std::optional<uint32_t> word = base::Load<uint32_t>(data);
  switch (key) {
    case key::kFilter:
      SPU_REQUIRE(word.has_value(), spu::kBadArgument);
      return driver().setFilter(*word);
    case key::kRange:
      SPU_REQUIRE(word.has_value(), spu::kBadArgument);
      SPU_TRY(driver().setRange(AccelGyroDriver::kAccel, *word));
      range_ = driver().range(AccelGyroDriver::kAccel);
      return spu::kOk;
    case key::kMotionOn: {
      const auto pair = base::Load<std::array<uint32_t, 2>>(data);
      SPU_REQUIRE(pair.has_value(), spu::kBadArgument);
      motion_ = {.mode = 1, .threshold = static_cast<int32_t>((*pair)[0]), .duration = (*pair)[1]};
      motion_running_ = false;
      return spu::kOk;
    }
    case key::kTuning: {
      const auto record = base::Load<std::array<uint32_t, 3>>(data);
      SPU_REQUIRE(record.has_value(), spu::kBadArgument);
      const auto [kind, a, b] = *record;
      if (kind == 2 && a != 0 && b != 0) {
        tuning_a_ = a;
        tuning_b_ = b;
      } else if (kind == 1 && a != 0 && tuning_b_ != 0) {
        tuning_a_ = a;
      }
      return spu::kOk;
    }
    case key::kMotion: {
      const std::optional<MotionRecord> record = base::Load<MotionRecord>(data);
      SPU_REQUIRE(record.has_value(), spu::kBadArgument);
      motion_ = {
          .mode = record->mode, .threshold = record->threshold, .duration = record->duration};
      motion_running_ = false;
      return spu::kOk;
    }
    default:
      return AccelGyroSensor::setProperty(key, data, context);
  }
}

// The gyroscope.

Gyro::Gyro()
    : AccelGyroSensor(AccelGyroDriver::kGyro, kGyroSettle, kGyroDiagonal, kReferenceRange) {}

Status Gyro::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kGyroDescriptor)));
}

void Gyro::sample(const std::array<int16_t, 3>& raw, base::Micros time, int32_t temperature) {
  if (!acceptSample(time)) return;
  closeGap(time);
  std::array<int32_t, 3> value = axisMatrix().Apply({raw[0], raw[1], raw[2]});
  if (outputMode() == kCalibrated) {
    for (int32_t& axis : value) axis = ScaleToRange(axis, range_);
  }
  emitAxisSample(kGyroType, time, temperature, value, 0);
}

void Gyro::setActivity(uint32_t bit, bool on) {
  const uint32_t before = activity_;
  activity_ = on ? activity_ | 1u << bit : activity_ & ~(1u << bit);
  if (activity_callback_ == nullptr) return;
  if (before == 0 && activity_ != 0) activity_callback_(activity_refcon_, true);
  if (before != 0 && activity_ == 0) activity_callback_(activity_refcon_, false);
}

Status Gyro::getProperty(uint32_t key, Reply& reply, Context context) {
  if (locked() || !hasDriver()) return AccelGyroSensor::getProperty(key, reply, context);
  if (const Status status = driver().driverGetProperty(key, reply); status != spu::kUnsupported)
    return status;
  switch (key) {
    case key::kFilters:
      return ListValues(driver().ranges(AccelGyroDriver::kGyro), reply, 58);
    case key::kRange:
      return reply.Set(range_);
    default:
      return AccelGyroSensor::getProperty(key, reply, context);
  }
}

Status Gyro::setProperty(uint32_t key, Bytes data, Context context) {
  if (locked() || !hasDriver()) return AccelGyroSensor::setProperty(key, data, context);
  if (const Status status = driver().driverSetProperty(key, data, context);
      status != spu::kUnsupported)
    return status;
  const std::optional<uint32_t> word = base::Load<uint32_t>(data);
  switch (key) {
    case key::kFilter:
    case key::kTuning:
      return spu::kOk;
    case key::kRange:
      SPU_REQUIRE(word.has_value(), spu::kBadArgument);
      SPU_TRY(driver().setRange(AccelGyroDriver::kGyro, *word));
      range_ = driver().range(AccelGyroDriver::kGyro);
      return spu::kOk;
    case key::kActivity:
      SPU_REQUIRE(word.has_value(), spu::kBadArgument);
      setActivity(0, *word != 0);
      return spu::kOk;
    default:
      return AccelGyroSensor::setProperty(key, data, context);
  }
}

namespace spu::sensors {

Accel& AccelService() {
  static constinit Accel* accel = nullptr;
  if (accel == nullptr) accel = spu::MakeStatic<Accel>();
  return *accel;
}

Gyro& GyroService() {
  static constinit Gyro* gyro = nullptr;
  if (gyro == nullptr) gyro = spu::MakeStatic<Gyro>();
  return *gyro;
}

}  // namespace spu::sensors
