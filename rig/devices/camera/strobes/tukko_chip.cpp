/*
 * No timer runs here: a start only notes when the conversion ends, and the next read of the
 * conversion register, change of code or new start works out whether that time has passed. The
 * code set by the scenario and the latched code are held apart, so a new temperature shows only
 * through a conversion.
 */
#include "rig/devices/camera/strobes/tukko_chip.h"

#include <chrono>
#include <cmath>

#include "q6isp/drivers/CAPACITY/wire/tukko.h"
#include "rig/board/board.h"

namespace rig::camera {

namespace {

constexpr Duration kConversion = std::chrono::milliseconds(2);

}  // namespace

TukkoChip::TukkoChip(const Board& board, uint8_t baseline, unsigned address_bytes)
    : LoggedRegisterChip(board, address_bytes), baseline_(baseline & 0x3F), code_(baseline_) {
  (*this)[tukko::reg::kIdentity] = tukko::kIdentity[0];
  (*this)[tukko::reg::kIdentity + 1] = tukko::kIdentity[1];
  (*this)[tukko::reg::kBaseline] = baseline_;
}

void TukkoChip::SetCelsius(double celsius) {
  // With baseline 0x20, 40 °C is 10 / 2.58 = 3.88, rounded to 4 steps, so the code is 0x24.
  const long steps = std::lround((celsius - tukko::kBaselineCelsius) / tukko::kDegreesPerCode);
  SetCode(static_cast<uint8_t>(baseline_ + steps));
}

void TukkoChip::SetCode(uint8_t code) {
  // A conversion that has ended keeps the code it latched.
  if (converting_ && board_.now() >= done_at_) {
    converting_ = false;
    latched_ = code_;
  }
  code_ = code & 0x3F;
}

uint8_t TukkoChip::ReadRegister(uint32_t address) {
  if (address != tukko::reg::kConversion) return I2cRegisterChip::ReadRegister(address);
  if (converting_ && board_.now() >= done_at_ && !stuck_) {
    converting_ = false;
    latched_ = code_;
  }
  // While busy, the low bits still show the previous result, 0 before the first.
  return static_cast<uint8_t>((converting_ ? tukko::kBusy.mask() : 0) | latched_);
}

void TukkoChip::WriteRegister(uint32_t address, uint8_t value) {
  if (address == tukko::reg::kConversion && value == tukko::kStart) {
    // An ended conversion that was not read is latched before done_at_ moves, or its code would be
    // lost.
    if (converting_ && board_.now() >= done_at_) latched_ = code_;
    converting_ = true;
    done_at_ = board_.now() + kConversion;
    ++conversions_;
    return;
  }
  I2cRegisterChip::WriteRegister(address, value);
}

}  // namespace rig::camera
