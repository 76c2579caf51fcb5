/*
 * Serves a three-axis sensor's property keys, installs the host's calibration by rank and sends
 * finished values as reports. Keys not handled here, and all keys while the sensor is locked, go
 * to PellumSensor. A value passes through emitAxisSample in a fixed order: count, mode 7's noise,
 * header, delivery, statistics, so the extremes describe the values as sent. That path does not
 * apply the matrix; the values go out as the caller gives them. setTestMode fills the
 * modifications that Modify reads, and the four channels draw on one generator.
 */
#include "zizov/SPU/sensor/VelmoAxisSensor.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "zizov/SPU/sensor/SensorController.h"
#include "zizov/SPU/sensor/SensorStatistics.h"

namespace {

using spu::Status;

namespace key {
// Key 10 is refused only when written; a read of it falls through to PellumSensor.
inline constexpr uint32_t kMatrix = 11, kUnsupported24 = 24, kOffsets = 26, kUnsupported29 = 29,
                          kCalibration = 39, kStatisticsOn = 82, kStatistics = 83, kRaw = 10;
}

constexpr uint32_t kSignalMode = 7;
// Four 16-byte channel records fill bytes 9 to 72: time at 9, x at 25, y at 41, z at 57. A flag
// sits at byte 4 and the generator's seed at 5 to 8.
constexpr size_t kSignalRecord = 73;
/// Where mode 7's record keeps the x, y, z and time channels.
constexpr size_t kChannelOffsets[] = {25, 41, 57, 9};

struct ChannelRecord {
  base::Le<uint32_t> kind;  ///< 3 enables, 2 disables.
  base::Le<uint32_t> value;
  base::Le<int32_t> scale;   ///< 16.16.
  base::Le<int32_t> offset;  ///< 16.16.
};

/// Property 39's record: kind 1 = {1, the driver's calibration word, the nine elements}.
struct CalibrationRecord {
  base::Le<uint32_t> kind;
  base::Le<uint32_t> word;
  std::array<base::Le<int32_t>, 9> matrix;
};
// 4 + 4 + 9 × 4 bytes, without padding.
static_assert(sizeof(CalibrationRecord) == 44);

std::array<int32_t, 9> Elements(const std::array<base::Le<int32_t>, 9>& stored) {
  std::array<int32_t, 9> elements;
  std::ranges::copy(stored, elements.begin());
  return elements;
}

}  // namespace

// With Diagonal(2) and offsets {1, 0, 0}, {5, 3, −4} becomes {8, 6, −8}. In any other mode the
// input comes back untouched, offsets included.
std::array<int32_t, 3> AxisMatrix::Apply(const std::array<int32_t, 3>& in) const {
  if (mode != kApply) return in;
  std::array<int32_t, 3> out{};
  for (size_t row = 0; row < 3; ++row) {
    uint32_t sum = 0;  // Wraps as the chip's 32-bit products do.
    for (size_t column = 0; column < 3; ++column) {
      // Unsigned products make overflow wrap instead of being undefined; negative terms still come
      // out right modulo 2^32.
      sum += static_cast<uint32_t>(m[3 * row + column]) *
             static_cast<uint32_t>(in[column] - offsets[column]);
    }
    out[row] = static_cast<int32_t>(sum);
  }
  return out;
}

// Properties.

Status VelmoAxisSensor::getProperty(uint32_t key, Reply& reply, Context context) {
  if (locked()) return PellumSensor::getProperty(key, reply, context);
  switch (key) {
    case key::kMatrix:
      return reply.SetBytes(base::BytesOf(matrix_.m));
    case key::kUnsupported24:
    case key::kUnsupported29:
      return spu::kUnsupported;
    case key::kOffsets:
      return reply.SetBytes(base::BytesOf(matrix_.offsets));
    case key::kCalibration: {
      // The kind is −1 until a calibration is installed, and that reads as 0, the same as an
      // installed kind 0.
      CalibrationRecord record{.kind = static_cast<uint32_t>(std::max(calibration_kind_, 0)),
                               .word = calibrationWord(),
                               .matrix = {}};
      std::ranges::copy(matrix_.m, record.matrix.begin());
      return reply.Set(record);
    }
    case key::kStatisticsOn:
      return reply.Set(uint32_t{statistics_on_});
    case key::kStatistics:
      return reply.SetBytes(base::BytesOf(statistics_));
    default:
      return PellumSensor::getProperty(key, reply, context);
  }
}

Status VelmoAxisSensor::setProperty(uint32_t key, Bytes data, Context context) {
  if (locked()) return PellumSensor::setProperty(key, data, context);
  switch (key) {
    case key::kMatrix: {
      if (data.size() < sizeof(matrix_.m)) return SPU_FAIL(spu::kBadArgument);
      // This key counts as kind 0, so it works only while nothing is installed. A later write
      // succeeds without effect, yet key 39 can still replace the matrix with kind 1 or higher.
      if (calibration_kind_ >= 0) {
        SPU_INFO("%s: calibration of kind %d ignored", name(), 0);
        return spu::kOk;
      }
      matrix_.m = *base::Load<std::array<int32_t, 9>>(data);
      calibration_kind_ = 0;
      return spu::kOk;
    }
    case key::kUnsupported24:
    case key::kUnsupported29:
    case key::kRaw:
      return spu::kUnsupported;
    case key::kOffsets: {
      // The first 8 bytes are skipped, so at least 20 are needed. Offsets have no rank and can be
      // replaced at any time.
      const auto offsets = base::Load<std::array<int32_t, 3>>(data, 8);
      if (!offsets) return SPU_FAIL(spu::kBadArgument);
      matrix_.offsets = *offsets;
      return spu::kOk;
    }
    case key::kCalibration:
      return SetCalibration(data);
    case key::kStatisticsOn: {
      const std::optional<uint32_t> on = base::Load<uint32_t>(data);
      if (!on) return SPU_FAIL(spu::kBadArgument);
      statistics_on_ = *on != 0 ? 1 : 0;
      return spu::kOk;
    }
    case key::kStatistics:
      // Any write clears the record, whatever its data; the next report then seeds the extremes
      // afresh.
      statistics_ = {};
      return spu::kOk;
    default:
      return PellumSensor::setProperty(key, data, context);
  }
}

/// Only a kind higher than the one installed replaces it. Kind 0 is the record's first 36 bytes.
Status VelmoAxisSensor::SetCalibration(Bytes data) {
  const std::optional<uint32_t> kind = base::Load<uint32_t>(data);
  if (!kind) return SPU_FAIL(spu::kBadArgument);
  // The comparison is signed: after kind 1, another 1 is ignored and 2 is taken, while 0xFFFFFFFF
  // counts as −1 and is ignored even at the start.
  if (static_cast<int32_t>(*kind) <= calibration_kind_) {
    SPU_INFO("%s: calibration of kind %u ignored", name(), static_cast<unsigned>(*kind));
    return spu::kOk;
  }
  if (*kind == 0) {
    const auto elements = base::Load<std::array<int32_t, 9>>(data);
    if (!elements) return SPU_FAIL(spu::kBadArgument);
    matrix_.m = *elements;
  } else {
    const std::optional<CalibrationRecord> record = base::Load<CalibrationRecord>(data);
    if (!record) return SPU_FAIL(spu::kBadArgument);
    // The hook runs before the matrix changes, so a word that the driver refuses leaves the old
    // calibration whole.
    if (record->word != 0) SPU_TRY(calibrationHook(record->word));
    matrix_.m = Elements(record->matrix);
  }
  // Stored only after success, so a failed record does not keep the same kind from being tried
  // again.
  calibration_kind_ = static_cast<int32_t>(*kind);
  return spu::kOk;
}

// Test signal.

Status VelmoAxisSensor::setTestMode(uint32_t old_mode, uint32_t new_mode, Bytes data) {
  if (new_mode != kSignalMode) return PellumSensor::setTestMode(old_mode, new_mode, data);
  if (data.size() != kSignalRecord) return SPU_FAIL(spu::kBadArgument);
  // With a zero flag the generator goes on from its present state; a seed makes the noise
  // repeatable.
  if (data[4] != std::byte{0}) generator_ = base::Load<uint32_t>(data, 5).value_or(0);
  for (size_t channel = 0; channel < modifications_.size(); ++channel) {
    const ChannelRecord record = *base::Load<ChannelRecord>(data, kChannelOffsets[channel]);
    Modification& modification = modifications_[channel];
    // Kind 2 only switches the channel off, and kinds other than 2 and 3 leave it as it was.
    if (record.kind == 2) modification.enabled = 0;
    if (record.kind != 3) continue;
    modification = {.enabled = 1,
                    .operation = record.value,
                    .offset = static_cast<float>(record.scale) / 65536.0f,
                    .range = record.offset};
  }
  return spu::kOk;
}

/// The noise n = ((|r| mod range) − range / 2) / 65536 + offset, r from the generator.
int32_t VelmoAxisSensor::Modify(const Modification& modification, int32_t value) {
  if (modification.enabled == 0) return value;
  const float x = static_cast<float>(value) / 65536.0f;
  float noise = 0;
  // Range 0 would divide by zero. The noise then stays 0, without the offset, and the generator
  // does not advance.
  if (modification.range != 0) {
    generator_ = generator_ * 1103515245u + 12345u;
    const int32_t r = static_cast<int32_t>(generator_);
    // Widened to 64 bits because the magnitude of INT32_MIN does not fit in 32. From generator 0,
    // r is 12345; range 1000 gives 345 − 500 = −155, so operation 1 with offset 0 turns 65536 into
    // 65381.
    const int64_t magnitude = r < 0 ? -int64_t{r} : int64_t{r};
    const int64_t range = modification.range;
    noise = static_cast<float>((magnitude % (range < 0 ? -range : range)) - range / 2) / 65536.0f +
            modification.offset;
  }
  float result = x;
  switch (modification.operation) {
    case 0:
      result = noise;
      break;
    case 1:
      result = noise + x;
      break;
    case 2:
      result = noise * x;
      break;
    default:
      break;
  }
  return base::SaturateCast<int32_t>(result * 65536.0f);
}

// Emission.

void VelmoAxisSensor::emitAxisSample(uint16_t type, base::Micros time, int32_t temperature,
                                     std::array<int32_t, 3> value, uint32_t index,
                                     spu::Bytes attachment) {
  // Counts the time before mode 7 can shift it.
  if (SensorStatistics* record = statistics()) record->Count(time);
  if (controller().testMode() == kSignalMode) {
    for (size_t axis = 0; axis < 3; ++axis) value[axis] = Modify(modifications_[axis], value[axis]);
    // The time channel starts from 0 and its result is taken as microseconds: operation 0 with
    // range 1000 and offset 0 moves the time by −500 to +499 µs.
    time += base::Micros(Modify(modifications_[3], 0));
  }
  last_time_ = time;
  // Header and payload carry the same number, which wraps from 65535 to 0.
  const uint16_t sequence = sequence_++;
  struct {
    SPUReportHeader header;
    AxisSample sample;
  } report{
      .header = SPU_report_header_init(type, sizeof(AxisSample), spu::ReportClass::kData, sequence),
      .sample = {.sequence = sequence,
                 .index = index,
                 .x = value[0],
                 .y = value[1],
                 .z = value[2],
                 .temperature = temperature}};
  report.header.timestamp = time.count();
  controller().deliverReport(base::BytesOf(report), descriptor(), index == 1,
                             spu::report_flag::kBatchable, attachment);
  // Runs after delivery, so the latency includes the time that deliverReport takes.
  if (statistics_on_ != 0) UpdateStatistics(time, value, index);
}

void VelmoAxisSensor::UpdateStatistics(base::Micros time, const std::array<int32_t, 3>& value,
                                       uint32_t index) {
  const uint64_t now = SPU_get_current_timestamp().count();
  // A time ahead of the clock, as mode 7 can produce, counts as latency 0 instead of wrapping.
  const auto latency = static_cast<uint32_t>(now > time.count() ? now - time.count() : 0);
  const bool first = statistics_.samples == 0 && statistics_.events == 0;
  std::array<std::array<int32_t, 2>*, 3> extremes = {&statistics_.x, &statistics_.y,
                                                     &statistics_.z};
  for (size_t axis = 0; axis < 3; ++axis) {
    auto& pair = *extremes[axis];
    pair = first ? std::array{value[axis], value[axis]}
                 : std::array{std::min(pair[0], value[axis]), std::max(pair[1], value[axis])};
  }
  if (first) {
    // One report has no interval yet. These limits let the second one set both minimum and
    // maximum, and they are what a reader sees until then.
    statistics_.interval = {UINT32_MAX, 0};
    statistics_.latency = {latency, latency};
  } else {
    const auto interval = static_cast<uint32_t>((time - stats_last_).count());
    statistics_.interval = {std::min(statistics_.interval[0], interval),
                            std::max(statistics_.interval[1], interval)};
    statistics_.latency = {std::min(statistics_.latency[0], latency),
                           std::max(statistics_.latency[1], latency)};
  }
  stats_last_ = time;
  ++(index == 0 ? statistics_.samples : statistics_.events);
}
