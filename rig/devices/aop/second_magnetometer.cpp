/*
 * Simulates a magnetometer as a set of I2C registers. Writing the control register starts or stops
 * a periodic timer, whose tick stores a new field and temperature sample and raises the interrupt;
 * reading the sample lowers it.
 */
#include "rig/devices/aop/second_magnetometer.h"

#include <cmath>

#include "base/bits.h"
#include "rig/devices/aop/magnetometer.h"
#include "zizov/wire/magnetometer.h"

namespace rig {
namespace {

namespace reg = spu::second_magnetometer::reg;
namespace control = spu::second_magnetometer::control;
constexpr size_t kSampleBytes = sizeof(spu::second_magnetometer::Sample);
/// By the control register's rate.
constexpr int64_t kMicrosByCode[] = {100000, 20000, 10000, 5000};

}  // namespace

SecondMagnetometer::SecondMagnetometer(Board& board, const MotionWorld& world)
    : board_(board), world_(world), sampler_(board, [this] { Sample(); }) {
  (*this)[reg::kDeviceId] = spu::second_magnetometer::kDeviceCode;
  // Negative trims are stored in two's complement: -10 becomes 0xF6.
  for (size_t i = 0; i < kTrims.size(); ++i)
    (*this)[reg::kTrims + i] = static_cast<uint8_t>(kTrims[i]);
}

std::optional<Duration> SecondMagnetometer::Interval() const {
  const uint8_t value = const_cast<SecondMagnetometer&>(*this)[reg::kControl];
  if (control::kPower.in(value) != control::kOn) return std::nullopt;
  return std::chrono::microseconds(kMicrosByCode[control::kRate.in(value)]);
}

uint8_t SecondMagnetometer::ReadRegister(uint32_t address) {
  // Reading any one byte of the sample is enough to lower the line.
  if (address >= reg::kSample && address < reg::kSample + kSampleBytes) interrupt_.Set(false);
  return I2cRegisterChip::ReadRegister(address);
}

void SecondMagnetometer::WriteRegister(uint32_t address, uint8_t value) {
  // The value must be stored first, because Reprogram reads the control register back.
  I2cRegisterChip::WriteRegister(address, value);
  if (address == reg::kControl) Reprogram();
}

void SecondMagnetometer::Reprogram() {
  const std::optional<Duration> interval = Interval();
  if (!interval) {
    sampler_.Stop();
    // A sample left unread at power-down no longer holds the line up.
    interrupt_.Set(false);
    return;
  }
  sampler_.StartPeriodic(*interval);
}

void SecondMagnetometer::Sample() {
  const std::array<double, 3> coupled =
      CoupledField(world_.At(board_.now()).magnetic_field, kTrims);
  std::array<int16_t, 4> words{};
  for (size_t axis = 0; axis < 3; ++axis) {
    double value = coupled[axis];
    // A normal distribution needs a deviation above zero, hence the test.
    if (noise_ > 0) value += std::normal_distribution<double>(0, noise_)(board_.random());
    // Rounded to the nearest count: 45 µT over 0.075 is 600.
    words[axis] = static_cast<int16_t>(std::lround(value / kScale));
  }
  words[3] = static_cast<int16_t>(std::lround(temperature_ * 16));  // 1/16 °C.
  // Each word is stored low byte first.
  for (size_t i = 0; i < words.size(); ++i) {
    (*this)[reg::kSample + 2 * i] = static_cast<uint8_t>(words[i]);
    (*this)[reg::kSample + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  // Raised last, once the registers hold the complete sample.
  interrupt_.Set(true);
}

}  // namespace rig
