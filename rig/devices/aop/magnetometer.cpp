#include "rig/devices/aop/magnetometer.h"

#include <cmath>

namespace rig {
namespace {

constexpr uint32_t kFifoControl = 0x16, kControl = 0x17, kFifoData = 0x27, kTrimRegister = 0x6F;
constexpr size_t kPacketBytes = 16, kFifoPackets = 32;
constexpr double kMicrosByCode[] = {5000, 10000, 20000, 100000};

}  // namespace

Magnetometer::Magnetometer(Board& board, const MotionWorld& world)
    : board_(board), world_(world), sampler_(board, [this] { Sample(); }) {
  (*this)[0x00] = 0xDD;
  (*this)[0x01] = 0x40;
  (*this)[0x02] = kRevision;
  for (size_t i = 0; i < kTrims.size(); ++i)
    (*this)[kTrimRegister + i] = static_cast<uint8_t>(kTrims[i]);
}

std::optional<Duration> Magnetometer::Interval() const {
  const uint8_t control = const_cast<Magnetometer&>(*this)[kControl];
  if ((control & 0x0C) == 0) return std::nullopt;
  return std::chrono::microseconds(static_cast<int64_t>(kMicrosByCode[control & 3]));
}

uint8_t Magnetometer::ReadRegister(uint32_t address) {
  if (address != kFifoData) return I2cRegisterChip::ReadRegister(address);
  if (fifo_.empty()) return 0x7F;
  const uint8_t byte = fifo_.front();
  fifo_.pop_front();
  UpdateInterrupt();
  return byte;
}

void Magnetometer::WriteRegister(uint32_t address, uint8_t value) {
  if (address == kFifoControl && (value & 0x80) != 0) {
    fifo_.clear();
    value &= 0x7F;
  }
  I2cRegisterChip::WriteRegister(address, value);
  if (address == kControl) Reprogram();
  UpdateInterrupt();
}

uint32_t Magnetometer::RegisterAfter(uint32_t address) const {
  return address == kFifoData ? address : I2cRegisterChip::RegisterAfter(address);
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
  const uint8_t code = (*this)[kControl] & 3;
  std::array<uint8_t, kPacketBytes> packet{
      0x01, static_cast<uint8_t>(0x03 | code << 4), 0, 0, 0xFF, 0xFF, 0xAA, 0xAA};
  const int16_t temperature = 25 * 32;
  packet[8] = static_cast<uint8_t>(temperature);
  packet[9] = static_cast<uint8_t>(temperature >> 8);
  for (size_t axis = 0; axis < 3; ++axis) {
    double value = coupled[axis];
    if (noise_ > 0) value += std::normal_distribution<double>(0, noise_)(board_.random());
    const auto counts = static_cast<int16_t>(std::lround(value / kScale));
    packet[10 + 2 * axis] = static_cast<uint8_t>(counts);
    packet[11 + 2 * axis] = static_cast<uint8_t>(counts >> 8);
  }
  if (fifo_.size() >= kFifoPackets * kPacketBytes) return;
  fifo_.insert(fifo_.end(), packet.begin(), packet.end());
  UpdateInterrupt();
}

void Magnetometer::UpdateInterrupt() {
  const size_t watermark = (*this)[kFifoControl] & 0x3F;
  interrupt_.Set(watermark != 0 && fifo_.size() >= watermark * kPacketBytes);
}

}  // namespace rig
