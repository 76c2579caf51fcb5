#include "zizov/SPU/sensor/Compass.h"

#include <cmath>

#include "base/wire.h"
#include "zizov/SPU/sensor/SensorStatistics.h"

namespace {

using spu::Status;

namespace key {
inline constexpr uint32_t kOrientation = 24, kHostMatrix = 29, kLockExempt = 53, kOffsets = 215;
/// The axis sensor's key: the axis matrix's input offsets.
inline constexpr uint32_t kInputOffsets = 26;
}  // namespace key

constexpr uint8_t kDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0x0A, 0x00, 0xA1, 0x01, 0x15, 0x00,
                                   0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x16, 0x81, 0x02, 0xC0};
constexpr uint16_t kCompassType = 195;
constexpr uint32_t kSettle = 0;

/// Property 29's record.
struct [[gnu::packed]] HostMatrixRecord {
  base::Le<uint32_t> mode;
  std::array<base::Le<int32_t>, 9> m;
};
static_assert(sizeof(HostMatrixRecord) == 40);

}  // namespace

// The compass keeps the chip's integer orientation, so its axis matrix starts as the identity.
Compass::Compass() : VelmoAxisSensor(kSettle, 1) {}

void Compass::systemReady(RunLoop& loop) {
  setUpChannels(name(), SPU_sensor_statistics("compass"));
  PellumSensor::systemReady(loop);
}

Status Compass::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

Status Compass::getProperty(uint32_t key, Reply& reply, Context context) {
  if (locked() && key != key::kLockExempt) return spu::kNotReady;
  switch (key) {
    case key::kOrientation: {
      std::array<int8_t, 9> orientation;
      for (size_t i = 0; i < 9; ++i) orientation[i] = static_cast<int8_t>(axisMatrix().m[i]);
      return reply.Set(orientation);
    }
    case key::kHostMatrix:
      return reply.Set(host_matrix_);
    case key::kOffsets:
      return reply.Set(offsets_);
    default:
      return VelmoAxisSensor::getProperty(key, reply, context);
  }
}

Status Compass::setProperty(uint32_t key, Bytes data, Context context) {
  if (locked() && key != key::kLockExempt) return spu::kNotReady;
  switch (key) {
    case key::kOrientation: {
      SPU_REQUIRE(data.size() >= 9, spu::kBadArgument);
      for (size_t i = 0; i < 9; ++i)
        axisMatrix().m[i] = static_cast<int8_t>(std::to_integer<uint8_t>(data[i]));
      return spu::kOk;
    }
    case key::kHostMatrix: {
      const std::optional<HostMatrixRecord> record = base::Load<HostMatrixRecord>(data);
      SPU_REQUIRE(record.has_value(), spu::kBadArgument);
      host_mode_ = record->mode;
      for (size_t i = 0; i < 9; ++i) host_matrix_[i] = record->m[i];
      host_matrix_present_ = true;
      return spu::kOk;
    }
    case key::kOffsets: {
      SPU_REQUIRE(data.size() == sizeof(offsets_), spu::kBadArgument);
      for (size_t i = 0; i < 3; ++i) offsets_[i] = *base::Load<int32_t>(data, 4 * i);
      return spu::kOk;
    }
    default:
      return VelmoAxisSensor::setProperty(key, data, context);
  }
}

void Compass::sample(Vector value, base::Micros time, int32_t temperature, Bytes attachment) {
  if (!acceptSample(time)) return;
  closeGap(time);
  for (size_t i = 0; i < 3; ++i) value[i] -= offsets_[i];
  value = axisMatrix().Apply(value);
  if (outputMode() == kCalibrated && host_matrix_present_) value = ApplyHostMatrix(value);
  emitAxisSample(kCompassType, time, temperature, transformSample(value), 0, attachment);
}

void Compass::DescribeTo(spu::compass::RawRecord& record) {
  record.host_mode = host_mode_;
  for (size_t i = 0; i < 3; ++i)
    record.offsets[i] = std::ldexp(static_cast<float>(offsets_[i]), -16);
  const auto reply_of = [&](uint32_t key, std::span<std::byte> out) {
    Reply reply(out);
    (void)Compass::getProperty(key, reply, Context{});
  };
  reply_of(key::kOrientation, record.orientation);
  reply_of(key::kInputOffsets, record.input_offsets);
  reply_of(key::kHostMatrix, record.host_matrix);
}

Compass::Vector Compass::ApplyHostMatrix(const Vector& value) const {
  if (host_mode_ != kRowMajor && host_mode_ != kColumnMajor) return value;
  Vector out{};
  for (size_t row = 0; row < 3; ++row) {
    int64_t sum = 0;
    for (size_t column = 0; column < 3; ++column) {
      const size_t at = host_mode_ == kRowMajor ? 3 * row + column : 3 * column + row;
      sum += (int64_t{host_matrix_[at]} * value[column]) >> 16;
    }
    out[row] = static_cast<int32_t>(sum);
  }
  return out;
}
