#include "rig/devices/aop/magnetometer.h"

#include <cmath>

#include "base/bits.h"
#include "base/wire.h"
#include "zizov/wire/magnetometer.h"

namespace rig {
namespace {

namespace reg = spu::magnetometer::reg;
namespace fifo_control = spu::magnetometer::fifo_control;
namespace control = spu::magnetometer::control;
namespace packet = spu::magnetometer::packet;
using spu::magnetometer::Packet;
constexpr size_t kPacketBytes = sizeof(Packet), kFifoPackets = 32;
constexpr double kMicrosByCode[] = {5000, 10000, 20000, 100000};

}  // namespace

Magnetometer::Magnetometer(Board& board, const MotionWorld& world)
    : board_(board), world_(world), sampler_(board, [this] { Sample(); }) {
  (*this)[reg::kManufacturer] = spu::magnetometer::kManufacturerCode;
  (*this)[reg::kDeviceId] = spu::magnetometer::kDeviceCode;
  (*this)[reg::kRevision] = kRevision;
  for (size_t i = 0; i < kTrims.size(); ++i)
    (*this)[reg::kTrims + i] = static_cast<uint8_t>(kTrims[i]);
}

std::optional<Duration> Magnetometer::Interval() const {
  const uint8_t value = const_cast<Magnetometer&>(*this)[reg::kControl];
  if (control::kMode.in(value) == 0) return std::nullopt;
  return std::chrono::microseconds(static_cast<int64_t>(kMicrosByCode[control::kRate.in(value)]));
}

uint8_t Magnetometer::ReadRegister(uint32_t address) {
  if (address != reg::kFifoData) return I2cRegisterChip::ReadRegister(address);
  if (fifo_.empty()) return packet::kInvalid;
  const uint8_t byte = fifo_.front();
  fifo_.pop_front();
  UpdateInterrupt();
  return byte;
}

void Magnetometer::WriteRegister(uint32_t address, uint8_t value) {
  if (address == reg::kFifoControl && fifo_control::kReset.in(value)) {
    fifo_.clear();
    value = fifo_control::kReset.with(value, false);
  }
  I2cRegisterChip::WriteRegister(address, value);
  if (address == reg::kControl) Reprogram();
  UpdateInterrupt();
}

uint32_t Magnetometer::RegisterAfter(uint32_t address) const {
  return address == reg::kFifoData ? address : I2cRegisterChip::RegisterAfter(address);
}

void Magnetometer::Reprogram() {
  const std::optional<Duration> interval = Interval();
  if (!interval) {
    sampler_.Stop();
    fifo_.clear();
    return;
  }
  sampler_.StartPeriodic(*interval);
}

std::array<double, 3> CoupledField(const MotionWorld::Vector& field,
                                   std::span<const int8_t, 6> trims) {
  std::array<double, 6> b;
  for (size_t i = 0; i < 6; ++i) b[i] = trims[i] * 0.0005;
  return {field[0] + b[0] * field[1] + b[1] * field[2],
          b[2] * field[0] + field[1] + b[3] * field[2],
          b[4] * field[0] + b[5] * field[1] + field[2]};
}

void Magnetometer::Sample() {
  MotionWorld::Vector field = world_.At(board_.now()).magnetic_field;
  for (size_t axis = 0; axis < 3; ++axis) field[axis] += hard_iron_[axis];
  const std::array<double, 3> coupled = CoupledField(field, kTrims);
  const uint64_t rate = control::kRate.in((*this)[reg::kControl]);
  Packet sample{};
  sample.header = packet::kValid;
  sample.flags = static_cast<uint8_t>(packet::kTemperatureValid | packet::kFieldValid |
                                      packet::kRate.of(rate));
  sample.reserved_ones = packet::kReservedOnes;
  sample.reserved_marker = packet::kReservedMarker;
  sample.temperature = static_cast<int16_t>(25 * 32);  // 1/32 °C.
  for (size_t axis = 0; axis < 3; ++axis) {
    double value = coupled[axis];
    if (noise_ > 0) value += std::normal_distribution<double>(0, noise_)(board_.random());
    sample.field[axis] = static_cast<int16_t>(std::lround(value / kScale));
  }
  const std::span<const std::byte, kPacketBytes> bytes = base::BytesOf(sample);
  if (fifo_.size() >= kFifoPackets * kPacketBytes) return;
  for (const std::byte b : bytes) fifo_.push_back(std::to_integer<uint8_t>(b));
  UpdateInterrupt();
}

void Magnetometer::UpdateInterrupt() {
  const size_t watermark = fifo_control::kWatermark.in((*this)[reg::kFifoControl]);
  interrupt_.Set(watermark != 0 && fifo_.size() >= watermark * kPacketBytes);
}

}  // namespace rig
