// Steps over a CD3710 bias supply on one of board 174's I2C masters, named "VSPAD".
#include <bit>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/ADC-DAC/CCD3710.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"

namespace {

CCD3710* bias = nullptr;
constexpr int kGoodLine = 43;

/// a: bus. Creates the driver, which resets the chip.
uint64_t NewStep(uint64_t bus, uint64_t, uint64_t) {
  if (bias == nullptr) {
    bias = new CCD3710("VSPAD", CRoot::Instance(),
                       CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus)));
  }
  return 0;
}

/// a: output, b: the float's bits.
uint64_t LevelStep(uint64_t output, uint64_t bits, uint64_t) {
  return bias->SetVoutLevel(static_cast<uint32_t>(output),
                            std::bit_cast<float>(static_cast<uint32_t>(bits)));
}

/// a: level. Drives the negative supply's good line, board GPIO 43, through the test board's
/// ISP pins; its level as the configurator reads it.
uint64_t GoodLineStep(uint64_t level, uint64_t, uint64_t) {
  if (CGPIODriverISP::Instance() == nullptr) new CGPIODriverISP("GPIODrvISP", CRoot::Instance());
  auto& configurator = *static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
  configurator.GpioDriversSet(CGPIODriverISP::Instance(), nullptr);
  configurator.GpioSet(kGoodLine, level != 0);
  return configurator.GpioRead(kGoodLine);
}

/// a: code, b: limit, c: step | value << 16.
uint64_t SpecialStep(uint64_t code, uint64_t limit, uint64_t c) {
  return bias->SpecialFn(code, limit, c & 0xFFFF, c >> 16);
}

constexpr DrvStep kRows[] = {
    {"cdnew", &NewStep},
    {"cdlevel", &LevelStep},
    {"cdspec", &SpecialStep},
    {"cdgood", &GoodLineStep},
};

}  // namespace

DRV_STEPS(bias, kRows);
