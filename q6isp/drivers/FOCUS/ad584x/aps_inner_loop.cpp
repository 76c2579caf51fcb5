#include "aps_inner_loop.h"

#include "base/arithmetic.h"

namespace ad584x {
namespace {

uint32_t Fixed(float value, float scale, uint32_t mask) {
  return static_cast<uint32_t>(base::SaturateCast<int32_t>(value * scale)) & mask;
}

NotchRegisters NotchOf(const sInnerLoopNotchParams& notch) {
  NotchRegisters registers{.enable = notch.enable, .coefficient = {}};
  for (size_t i = 0; i < registers.coefficient.size(); ++i) {
    registers.coefficient[i] = Fixed(notch.coefficient[i], 262144.0f, 0xFFFFF);
  }
  return registers;
}

}  // namespace

void CApsInnerLoopParams::Set(const sInnerLoopParams* params) {
  if (params == nullptr) return;
  innerLoopGain_ = params->gain;
  gain_ = Fixed(params->gain, 16384.0f, 0x7FFFF);
  second_ = Fixed(params->second, 262144.0f, 0x7FFFF);
  // Each enabled notch into its own record; a disabled one leaves its record as it was.
  if (params->notch1.enable != 0) notches_[0] = NotchOf(params->notch1);
  if (params->notch2.enable != 0) notches_[1] = NotchOf(params->notch2);
}

void CApsInnerLoopParams::SetGain(float gain) {
  innerLoopGain_ = gain;
  gain_ = Fixed(gain, 16384.0f, 0x7FFFF);
}

uint16_t CApsInnerLoopParams::EnableValue() const {
  return static_cast<uint16_t>(((notches_[1].enable != 0 ? 1 : 0) * 2) ^ 0x27);
}

}  // namespace ad584x
