#include "rig/devices/aop/magnetometer.h"

#include <cmath>

#include "base/bits.h"

namespace rig {
namespace {

namespace reg {
constexpr uint32_t kManufacturer = 0x00, kDeviceId = 0x01, kRevision = 0x02, kFifoControl = 0x16,
                   kControl = 0x17, kFifoData = 0x27, kTrims = 0x6F;
}
constexpr uint8_t kManufacturerCode = 0xDD, kDeviceCode = 0x40;
namespace fifo_control {
constexpr base::Bit kReset{7};
constexpr base::Field kWatermark{.shift = 0, .width = 6};  ///< Packets.
}  // namespace fifo_control
namespace control {
constexpr base::Field kRate{.shift = 0, .width = 2};
constexpr base::Field kMode{.shift = 2, .width = 2};  ///< Samples while either mode is on.
}  // namespace control
/// A packet: a header byte, the valid flags over the rate, reserved bytes, then the temperature
/// and the three axes, each a little-endian i16.
namespace packet {
constexpr uint8_t kHeader = 0x01;
constexpr uint8_t kTemperatureValid = 1 << 0, kFieldValid = 1 << 1;
constexpr base::Field kRate{.shift = 4, .width = 2};
constexpr size_t kTemperature = 8, kAxes = 10;
constexpr uint8_t kInvalid = 0x7F;  ///< What an empty FIFO reads.
}  // namespace packet
constexpr size_t kPacketBytes = 16, kFifoPackets = 32;
constexpr double kMicrosByCode[] = {5000, 10000, 20000, 100000};

}  // namespace

Magnetometer::Magnetometer(Board& board, const MotionWorld& world)
    : board_(board), world_(world), sampler_(board, [this] { Sample(); }) {
  (*this)[reg::kManufacturer] = kManufacturerCode;
  (*this)[reg::kDeviceId] = kDeviceCode;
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
  std::array<uint8_t, kPacketBytes> bytes{
      packet::kHeader,
      static_cast<uint8_t>(packet::kTemperatureValid | packet::kFieldValid |
                           packet::kRate.of(rate)),
      0,
      0,
      0xFF,
      0xFF,
      0xAA,
      0xAA};
  const int16_t temperature = 25 * 32;  // 1/32 °C.
  bytes[packet::kTemperature] = static_cast<uint8_t>(temperature);
  bytes[packet::kTemperature + 1] = static_cast<uint8_t>(temperature >> 8);
  for (size_t axis = 0; axis < 3; ++axis) {
    double value = coupled[axis];
    if (noise_ > 0) value += std::normal_distribution<double>(0, noise_)(board_.random());
    const auto counts = static_cast<int16_t>(std::lround(value / kScale));
    bytes[packet::kAxes + 2 * axis] = static_cast<uint8_t>(counts);
    bytes[packet::kAxes + 2 * axis + 1] = static_cast<uint8_t>(counts >> 8);
  }
  if (fifo_.size() >= kFifoPackets * kPacketBytes) return;
  fifo_.insert(fifo_.end(), bytes.begin(), bytes.end());
  UpdateInterrupt();
}

void Magnetometer::UpdateInterrupt() {
  const size_t watermark = fifo_control::kWatermark.in((*this)[reg::kFifoControl]);
  interrupt_.Set(watermark != 0 && fifo_.size() >= watermark * kPacketBytes);
}

}  // namespace rig
