#include "rig/devices/aop/light_sensor.h"

#include <algorithm>
#include <cmath>

namespace rig {
namespace {

constexpr uint8_t kValid = 1 << 1, kSaturated = 1 << 2;
/// The die's temperature reading and its two constants: about 25 °C.
constexpr uint16_t kTimerValue = 840, kTemperatureGain = 20000, kTemperatureOffset = 2048;

}  // namespace

LightSensor::LightSensor(Board& board) : integration_(board, [this] { Finish(); }) {
  (*this)[0xDF] = 0x39;
  (*this)[0xA0] = kTemperatureGain >> 8;
  (*this)[0xA1] = kTemperatureGain & 0xFF;
  (*this)[0xA2] = kTemperatureOffset >> 8;
  (*this)[0xA3] = kTemperatureOffset & 0xFF;
}

void LightSensor::set_zero_offset(size_t channel, int16_t offset) {
  const auto magnitude = static_cast<uint32_t>(offset < 0 ? -offset : offset) & 0x7FF;
  const uint32_t pair = magnitude | (offset < 0 ? 0x800u : 0u);
  (*this)[kZeroOffsets + 2 * channel] = pair & 0xFF;
  (*this)[kZeroOffsets + 2 * channel + 1] = pair >> 8;
}

void LightSensor::WriteRegister(uint32_t address, uint8_t value) {
  const bool was_on = enabled();
  I2cRegisterChip::WriteRegister(address, value);
  if (address != kEnable) return;
  if ((value & 1) == 0) {
    integration_.Stop();
    return;
  }
  // Its identity reads once it has been powered.
  for (unsigned i = 0; i < 4; ++i)
    (*this)[kIdentity + i] = static_cast<uint8_t>(kChipId >> (24 - 8 * i));
  if (!was_on) Integrate();
}

void LightSensor::Integrate() {
  const unsigned steps = 256 - (*this)[kIntegration];
  integration_.Start(std::chrono::microseconds(static_cast<int64_t>(steps * kStep)));
}

void LightSensor::Finish() {
  ++integrations_;
  const double steps = 256 - (*this)[kIntegration];
  const double gain = std::ldexp(1.0, std::min<int>((*this)[kGain], 9));
  uint8_t status = kValid;
  (*this)[kResult] = kTimerValue >> 8;
  (*this)[kResult + 1] = kTimerValue & 0xFF;
  for (size_t i = 0; i < kResponse.size(); ++i) {
    const double counts = lux_ * kResponse[i] * gain * steps;
    uint32_t value = static_cast<uint32_t>(std::min(counts, double{kFullScale}));
    if (counts >= kFullScale) {
      value = kFullScale;
      status |= kSaturated;
    }
    for (unsigned b = 0; b < 3; ++b)
      (*this)[kResult + 3 + 3 * i + b] = static_cast<uint8_t>(value >> (16 - 8 * b));
  }
  (*this)[kResult + 2] = status;
  interrupt_.Pulse();
  Integrate();
}

}  // namespace rig
