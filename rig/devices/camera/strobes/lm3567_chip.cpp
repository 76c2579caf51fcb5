/*
 * Seeds the power-up, revision and flag registers, then derives each LED's state from the stored
 * registers whenever it is asked, with nothing cached between calls.
 */
#include "rig/devices/camera/strobes/lm3567_chip.h"

#include "q6isp/drivers/STROBE/wire/lm3567.h"

namespace rig::camera {
namespace {

namespace reg = q6isp::wire::lm3567;

constexpr double kTorchOffsetMa = 0.525, kTorchStepMa = 1.41;
constexpr double kFlashOffsetMa = 7.325, kFlashStepMa = 7.8;

}  // namespace

Lm3567Chip::Lm3567Chip(const Board& board, uint8_t revision) : LoggedRegisterChip(board, 1) {
  (*this)[reg::kControl] = reg::kControlPowerUp;
  SetRevision(revision);
  SetFlags(0, 0, 0);
}

void Lm3567Chip::SetRevision(uint8_t revision) { (*this)[reg::kRevision] = revision; }

void Lm3567Chip::SetFlags(uint8_t a, uint8_t b, uint8_t c) {
  (*this)[reg::kFlags] = a;
  (*this)[reg::kFlags + 1] = b;
  (*this)[reg::kFlags + 2] = c;
}

// An LED needs both its enable bit and a known mode: any mode value but the torch and flash ones
// leaves it off, even when enabled.
Lm3567Chip::Led Lm3567Chip::led(unsigned index) {
  const uint8_t enable = (*this)[reg::kEnable];
  if (((enable >> index) & 1) == 0) return {Output::kOff, 0.0};
  switch ((*this)[reg::kMode]) {
    case reg::kModeTorch:
      // Torch code 10 gives 0.525 + 14.1 = 14.625 mA.
      return {Output::kTorch, kTorchOffsetMa + kTorchStepMa * (*this)[reg::kTorchCurrent + index]};
    case reg::kModeFlash:
      // Flash code 10 gives 7.325 + 78 = 85.325 mA.
      return {Output::kFlash, kFlashOffsetMa + kFlashStepMa * (*this)[reg::kFlashCurrent + index]};
    default:
      return {Output::kOff, 0.0};
  }
}

}  // namespace rig::camera
