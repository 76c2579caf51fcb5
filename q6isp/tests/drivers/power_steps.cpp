// Steps over the ISP pins and the GPIO expander of board 174.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// The expander's bus on board 174.
constexpr uint32_t kExpanderBus = 3;

CGPIODriverYiv& Expander() {
  if (CGPIODriverYiv::Instance() == nullptr) {
    new CGPIODriverYiv("GPIODrvYiv", CRoot::Instance(),
                       CSystemConfigurator::instance->SMBInstanceGet(kExpanderBus));
  }
  return *CGPIODriverYiv::Instance();
}

CGPIODriverISP& Pins() {
  if (CGPIODriverISP::Instance() == nullptr) new CGPIODriverISP("GPIODrvISP", CRoot::Instance());
  return *CGPIODriverISP::Instance();
}

/// Initialize's result.
uint64_t YivInitStep(uint64_t, uint64_t, uint64_t) { return Expander().Initialize(false); }

/// a: mV. SetVoltage(0, a)'s result.
uint64_t YivVoltStep(uint64_t millivolts, uint64_t, uint64_t) {
  return Expander().SetVoltage(0, static_cast<int>(millivolts));
}

/// GetOutputs in tenths of a mV.
uint64_t YivOutStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Expander().GetOutputs(0, false) * 10.0f);
}

/// a: level. GpioSet(0, a), then GpioRead(0): set << 8 | read.
uint64_t YivSetStep(uint64_t level, uint64_t, uint64_t) {
  const uint32_t set = Expander().GpioSet(0, level != 0);
  return uint64_t{set} << 8 | Expander().GpioRead(0);
}

/// a: pin, b: level. GpioSet, then GpioRead: set << 8 | read.
uint64_t IspSetStep(uint64_t pin, uint64_t level, uint64_t) {
  const uint32_t set = Pins().GpioSet(static_cast<unsigned>(pin), level != 0);
  return uint64_t{set} << 8 | Pins().GpioRead(static_cast<unsigned>(pin));
}

constexpr DrvStep kRows[] = {
    {"yivinit", &YivInitStep}, {"yivvolt", &YivVoltStep}, {"yivout", &YivOutStep},
    {"yivset", &YivSetStep},   {"ispset", &IspSetStep},
};

}  // namespace

DRV_STEPS(power, kRows);
