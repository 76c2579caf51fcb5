// The "i2c" service's reads and writes on a bus that an I2CController serves: through a device on
// the bus's controller (kind 1) or on its master's hardware record (kind 2).
#pragma once

#include <cstddef>
#include <span>

#include "zizov/wire/i2c_service.h"
#include "zizov/wire/status.h"

class I2CController;
class mrl_device;

namespace spu {

[[nodiscard]] Status PerformOnI2CDevice(I2CController* controller, const mrl_device* hardware,
                                        const wire::I2CServiceRequest& request,
                                        std::span<std::byte> data, bool read);

}  // namespace spu
