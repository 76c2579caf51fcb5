/*
 * Adds the output level and the regulator code to a plain register chip: a write is stored first,
 * then decoded and passed to the listener, if one is set.
 */
#include "rig/devices/camera/gpio_expander.h"

#include "q6isp/drivers/GPIO/wire/gpio.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::gpio_expander;

/// The set-up registers after power-on. Synthetic.
constexpr uint8_t kSetupAReset = 0x02, kSetupBReset = 0x00;

}  // namespace

GpioExpander::GpioExpander() : I2cRegisterChip(kAddressBytes) {
  (*this)[kSetupA] = kSetupAReset;
  (*this)[kSetupB] = kSetupBReset;
}

double GpioExpander::millivolts() const {
  return (kBuck0BaseMicrovolts + kBuck0StepMicrovolts * code_) / 1000.0;
}

bool GpioExpander::Start(bool read) {
  // Only reads use up the count; starts for writing go through.
  if (read && refused_reads_ > 0) {
    --refused_reads_;
    return false;
  }
  return I2cRegisterChip::Start(read);
}

uint8_t GpioExpander::ReadRegister(uint32_t address) {
  // The read-back follows the code as written.
  return address == kBuck0CodeReadBack ? code_ : I2cRegisterChip::ReadRegister(address);
}

void GpioExpander::WriteRegister(uint32_t address, uint8_t value) {
  // The read-back can't be written: reads of it return the last voltage code.
  if (address == kBuck0CodeReadBack) return;
  I2cRegisterChip::WriteRegister(address, value);
  if (address == kGpio0) {
    level_ = kGpio0Level.in(value);
    if (output_) output_(level_);
  }
  if (address == kBuck0Code) {
    // Must precede the listener call, as millivolts() computes from it.
    code_ = value;
    if (voltage_) voltage_(millivolts());
  }
}

}  // namespace rig::camera
