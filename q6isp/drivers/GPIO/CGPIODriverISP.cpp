/*
 * Turns a pin number into an offset within one register window and reads or changes that pin's
 * word. GpioSet and GpioRead split at the same limits, so a level written by one is judged with
 * the same polarity by the other. The latest constructed instance is published through a static
 * pointer.
 */
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"

#include "q6isp/drivers/GPIO/wire/gpio.h"

namespace {

namespace pins = q6isp::wire::isp_gpio;

uint64_t ActiveLowOffset(uint32_t pin) { return pins::ActiveLowPin(pin) - pins::kBlock; }
uint64_t LevelOffset(uint32_t pin) { return pins::LevelPin(pin) - pins::kBlock; }

}  // namespace

CGPIODriverISP::CGPIODriverISP(const char* name, CObject* parent)
    : CGPIODriver(name, parent, 0, kPins), block_(hal::Address(pins::kBlock)) {
  instance_ = this;
}

CGPIODriverISP::~CGPIODriverISP() {
  // A later instance may have replaced the pointer, which must then stay.
  if (instance_ == this) instance_ = nullptr;
}

uint32_t CGPIODriverISP::Configure(unsigned int, gpioAttrib) { return 0; }

uint32_t CGPIODriverISP::GpioSet(unsigned int pin, bool level) {
  if (pin < pins::kActiveLowPins) {
    const uint64_t offset = ActiveLowOffset(pin);
    block_.update32(offset, pins::kPinLow, !level);
  } else if (pin < kPins) {
    block_.write32(LevelOffset(pin), level ? pins::kPinWordHigh : pins::kPinWordLow);
  }
  return 1;
}

uint32_t CGPIODriverISP::GpioRead(unsigned int pin) {
  if (pin < pins::kActiveLowPins)
    return pins::kPinLow.in(block_.read32(ActiveLowOffset(pin))) ? 0 : 1;
  if (pin < kPins) return pins::kPinLevel.in(block_.read32(LevelOffset(pin))) ? 1 : 0;
  return 0;
}
