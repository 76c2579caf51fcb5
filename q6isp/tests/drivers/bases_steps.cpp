// Steps over the I2C masters and the driver bases.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"

namespace {

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

/// a: bus. Reset's result.
uint64_t ResetStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->Reset(); }

/// a: bus. SmbHwOK.
uint64_t HwOkStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->SmbHwOK() ? 1 : 0; }

/// a: bus, b: device, c: register << 8 | value. The 8-bit write's result.
uint64_t WriteStep(uint64_t bus, uint64_t device, uint64_t c) {
  return Bus(bus)->Write(static_cast<unsigned short>(device), static_cast<unsigned short>(c >> 8),
                         static_cast<unsigned char>(c), 0u);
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

/// a: bus. The error count.
uint64_t ErrorsStep(uint64_t bus, uint64_t, uint64_t) { return Bus(bus)->ErrorCountGet(); }

constexpr DrvStep kRows[] = {
    {"reset", &ResetStep}, {"hwok", &HwOkStep},     {"write", &WriteStep},
    {"read", &ReadStep},   {"errors", &ErrorsStep},
};

}  // namespace

DRV_STEPS(bases, kRows);
