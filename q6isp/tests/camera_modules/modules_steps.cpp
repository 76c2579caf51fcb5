// Steps over what the image sets up for the sensor drivers: a chip's register on a bus as the
// drivers reach it (two-byte address), the vertical-blank margin a channel's bus reports, the
// probe walk over a channel's sensor table, and the driver it found.
#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

unsigned Channel(uint64_t channel) { return static_cast<unsigned>(channel); }

/// a: bus, b: device, c: register. The read's result << 8 | the byte.
uint64_t ReadStep(uint64_t bus, uint64_t device, uint64_t reg) {
  const unsigned char subAddr[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  unsigned char value = 0;
  const uint32_t result = Bus(bus)->Read(static_cast<unsigned short>(device), subAddr, 2, &value, 1,
                                         CSMBusController::kDefaultTimeout);
  return uint64_t{result} << 8 | value;
}

/// a: bus, b: device, c: register << 8 | value. The write's result.
uint64_t WriteStep(uint64_t bus, uint64_t device, uint64_t c) {
  return Bus(bus)->Write(static_cast<unsigned short>(device), static_cast<unsigned short>(c >> 8),
                         static_cast<unsigned char>(c), 0u);
}

/// a: channel, b: µs. The margin that the channel's sensor bus reports from now on.
uint64_t MarginStep(uint64_t channel, uint64_t microseconds, uint64_t) {
  modules_test::MarginSet(Channel(channel), static_cast<uint32_t>(microseconds));
  return 0;
}

/// a: channel, b: module configuration byte. Whether the walk found a driver.
uint64_t ProbeStep(uint64_t channel, uint64_t configuration, uint64_t) {
  return modules_test::ProbeWalk(Channel(channel), nullptr,
                                 static_cast<unsigned char>(configuration)) != nullptr
             ? 1
             : 0;
}

/// a: channel. The driver's IDGet, 0 without one.
uint64_t IdStep(uint64_t channel, uint64_t, uint64_t) {
  CImageSensor* sensor = modules_test::SensorOf(Channel(channel));
  return sensor != nullptr ? sensor->IDGet() : 0;
}

/// a: channel. Deletes its driver.
uint64_t DeleteStep(uint64_t channel, uint64_t, uint64_t) {
  modules_test::SensorDelete(Channel(channel));
  return 0;
}

/// a: board GPIO index, b: level. Through the configurator, as a driver's rail sequence does.
uint64_t GpioStep(uint64_t gpio, uint64_t level, uint64_t) {
  CSystemConfigurator::instance->GpioSet(static_cast<int>(gpio), level != 0);
  return CSystemConfigurator::instance->GpioRead(static_cast<int>(gpio));
}

/// a: bus. The error count.
uint64_t ErrorsStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->ErrorCountGet(); }

constexpr DrvStep kSteps[] = {
    {"regread", ReadStep}, {"regwrite", WriteStep}, {"margin", MarginStep}, {"probe", ProbeStep},
    {"sensid", IdStep},    {"sensdel", DeleteStep}, {"errors", ErrorsStep}, {"gpioset", GpioStep},
};

}  // namespace

DRV_STEPS(modules, kSteps);
