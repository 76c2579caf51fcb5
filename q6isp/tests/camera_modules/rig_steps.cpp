// Steps over the buses as the sensor drivers use them: a register of a chip with a two-byte
// address, read and written through the I2C master of a bus.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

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

constexpr DrvStep kSteps[] = {
    {"regread", ReadStep},
    {"regwrite", WriteStep},
};

}  // namespace

DRV_STEPS(rig, kSteps);
