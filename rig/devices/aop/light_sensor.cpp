/*
 * Runs a loop of integrations while the enable bit is set: a register write starts the timer, and
 * its expiry fills the result block, pulses the interrupt and starts the next round. Clearing the
 * bit stops the timer, which ends the loop. Registers live in the base class's storage, which
 * configuration and results share.
 */
#include "rig/devices/aop/light_sensor.h"

#include <algorithm>
#include <cmath>

#include "base/bits.h"

namespace rig {
namespace {

namespace reg = spu::light::reg;
using namespace spu::light::reg;
using spu::light::status::kSaturated;
using spu::light::status::kValid;
/// The family's code over the member's.
constexpr uint8_t kPartCode = 0x39;
static_assert((kPartCode & spu::light::kFamilyMask) == spu::light::kFamily);
/// The die's temperature reading and its two constants: about 25 °C.
constexpr uint16_t kTimerValue = 840, kGainConstant = 20000, kOffsetConstant = 2048;

/// `value` at `registers`, most significant byte first.
void PutBigEndian(I2cRegisterChip& chip, uint32_t address, uint32_t value, unsigned bytes) {
  for (unsigned b = 0; b < bytes; ++b)
    chip[address + b] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - b)));
}

}  // namespace

LightSensor::LightSensor(Board& board) : integration_(board, [this] { Finish(); }) {
  (*this)[kPart] = kPartCode;
  PutBigEndian(*this, kTemperatureGain, kGainConstant, 2);
  PutBigEndian(*this, kTemperatureOffset, kOffsetConstant, 2);
}

void LightSensor::set_zero_offset(size_t channel, int16_t offset) {
  // The negation happens in int, so even -32768 has a magnitude.
  const auto magnitude = static_cast<uint32_t>(offset < 0 ? -offset : offset);
  const auto pair = static_cast<uint32_t>(spu::light::zero_offset::kMagnitude.of(magnitude) |
                                          spu::light::zero_offset::kNegative.of(offset < 0));
  (*this)[kZeroOffsets + 2 * channel] = pair & 0xFF;
  (*this)[kZeroOffsets + 2 * channel + 1] = pair >> 8;
}

void LightSensor::WriteRegister(uint32_t address, uint8_t value) {
  // Must be read before the write lands. Writing the enable bit again while on then leaves the
  // current integration running.
  const bool was_on = enabled();
  I2cRegisterChip::WriteRegister(address, value);
  if (address != kEnable) return;
  if ((value & 1) == 0) {
    integration_.Stop();
    return;
  }
  // Its identity reads once it has been powered.
  PutBigEndian(*this, reg::kChipId, kChipId, 4);
  if (!was_on) Integrate();
}

void LightSensor::Integrate() {
  // The code counts down from 256: 255 gives one step of 2,780 µs, and 0 gives 256 steps, or
  // 711,680 µs.
  const unsigned steps = 256 - (*this)[kIntegration];
  integration_.Start(std::chrono::microseconds(static_cast<int64_t>(steps * kStep)));
}

void LightSensor::Finish() {
  ++integrations_;
  const double steps = 256 - (*this)[kIntegration];
  // Each gain code doubles the gain, up to 512 at code 9; higher codes count as 9.
  const double gain = std::ldexp(1.0, std::min<int>((*this)[kGain], 9));
  uint8_t status = kValid;
  PutBigEndian(*this, kResult, kTimerValue, 2);
  for (size_t i = 0; i < kResponse.size(); ++i) {
    // For 100 lux on channel 1, gain code 2 and 10 steps: 100 x 0.5 x 4 x 10 = 2000 counts.
    const double counts = lux_ * kResponse[i] * gain * steps;
    uint32_t value = static_cast<uint32_t>(std::min(counts, double{kFullScale}));
    if (counts >= kFullScale) {
      value = kFullScale;
      status |= kSaturated;
    }
    // Channels follow the two timer bytes and the status byte, three bytes each, so channel 4
    // starts at offset 15.
    PutBigEndian(*this, kResult + 3 + 3 * i, value, 3);
  }
  (*this)[kResult + 2] = status;
  // Comes after the whole block is written, so that whoever the pulse wakes finds this round's
  // results.
  interrupt_.Pulse();
  Integrate();
}

}  // namespace rig
