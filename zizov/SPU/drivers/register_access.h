// One-byte register access for the sensor drivers, with the failure logged under the driver's name
// and the caller's line, as "CheckMacros: %s error: %x".
#pragma once

#include <cstdint>

#include "zizov/SPU/bus/KQSMBDevice.h"

namespace spu::drivers {

[[nodiscard]] Status WriteRegister8(KQSMBDevice& device, const char* name, uint8_t reg,
                                    uint8_t value, int line = __builtin_LINE());
[[nodiscard]] Status ReadRegister8(KQSMBDevice& device, const char* name, uint8_t reg,
                                   uint8_t& value, int line = __builtin_LINE());
/// The status, logged when it is a failure.
Status Logged(Status status, const char* name, int line = __builtin_LINE());

}  // namespace spu::drivers
