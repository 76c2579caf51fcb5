/*
 * Converts floating-point loop and notch parameters to masked fixed-point register values and
 * holds them. A new parameter set replaces the gain and second parameter together, while the gain
 * can also be changed alone.
 */
#include "aps_inner_loop.h"

#include "base/arithmetic.h"

namespace ad584x {
namespace {

// Negative values keep their two's complement low bits: -1.0 in Q18 with a 20-bit mask becomes
// 0xC0000. Saturation guards the integer conversion, not the field width.
uint32_t Fixed(float value, float scale, uint32_t mask) {
  return static_cast<uint32_t>(base::SaturateCast<int32_t>(value * scale)) & mask;
}

}  // namespace

void NotchConfigSet(AD5844NotchConfig* out, const sInnerLoopNotchParams* in) {
  if (out == nullptr || in == nullptr) return;
  out->enable = in->enable;
  for (size_t i = 0; i < out->coefficient.size(); ++i) {
    out->coefficient[i] = Fixed(in->coefficient[i], 262144.0f, 0xFFFFF);
  }
}

void CApsInnerLoopParams::Set(const sInnerLoopParams* params) {
  if (params == nullptr) return;
  innerLoopGain_ = params->gain;
  gain_ = Fixed(params->gain, 16384.0f, 0x7FFFF);
  second_ = Fixed(params->second, 262144.0f, 0x7FFFF);
  // Each enabled notch into its own record; a disabled one leaves its record as it was.
  if (params->notch1.enable != 0) NotchConfigSet(&notches_[0], &params->notch1);
  if (params->notch2.enable != 0) NotchConfigSet(&notches_[1], &params->notch2);
}

void CApsInnerLoopParams::SetGain(float gain) {
  innerLoopGain_ = gain;
  gain_ = Fixed(gain, 16384.0f, 0x7FFFF);
}

uint16_t CApsInnerLoopParams::EnableValue() const {
  // An enabled second notch clears bit 1, giving 0x25 instead of 0x27.
  return static_cast<uint16_t>(((notches_[1].enable != 0 ? 1 : 0) * 2) ^ 0x27);
}

}  // namespace ad584x
