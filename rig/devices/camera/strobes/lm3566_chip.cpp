/*
 * Keeps the chip's registers in the logged base class and works out each LED's output from them on
 * request, so led() reflects the latest enable and current codes without state of its own.
 */
#include "rig/devices/camera/strobes/lm3566_chip.h"

#include "q6isp/drivers/STROBE/wire/lm3566.h"

namespace rig::camera {
namespace {

namespace reg = q6isp::wire::lm3566;

// The chip's current lines: mA at code 0 and per code step.
constexpr double kTorchOffsetMa = 0.977, kTorchStepMa = 1.4;
constexpr double kFlashOffsetMa = 10.9, kFlashStepMa = 11.725;

}  // namespace

Lm3566Chip::Lm3566Chip(const Board& board, uint8_t revision) : LoggedRegisterChip(board, 1) {
  (*this)[reg::kEnable] = reg::kEnablePowerUp;
  SetRevision(revision);
  SetFlags(0, 0);
}

void Lm3566Chip::SetRevision(uint8_t revision) { (*this)[reg::kRevision] = revision; }

void Lm3566Chip::SetFlags(uint8_t a, uint8_t b) {
  (*this)[reg::kFlagsA] = a;
  (*this)[reg::kFlagsB] = b;
}

Lm3566Chip::Led Lm3566Chip::led(unsigned index) {
  const uint8_t enable = (*this)[reg::kEnable];
  const bool on = ((enable >> index) & 1) != 0;
  if (!on || enable == reg::kEnablePowerUp) return {Output::kOff, 0.0};
  // The torch bit is tested first and so wins when both mode bits are set. Torch code 10 gives
  // 0.977 + 14 = 14.977 mA.
  if ((enable & 0x08) != 0) {
    return {Output::kTorch, kTorchOffsetMa + kTorchStepMa * (*this)[reg::kTorchCurrent + index]};
  }
  if ((enable & 0x20) != 0) {
    // Each LED has its own code in consecutive registers; flash code 10 gives 128.15 mA.
    return {Output::kFlash, kFlashOffsetMa + kFlashStepMa * (*this)[reg::kFlashCurrent + index]};
  }
  return {Output::kOff, 0.0};
}

}  // namespace rig::camera
