// This board's bus 2 is of kind 1 with no I2CController, and nothing starts one: a request to it
// ends at the missing controller, and no device can be resolved.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/i2c/device_request.h"

spu::ControllerBus spu::BoardControllerBus() {
  return {.kind = 1, .controller = nullptr, .hardware = nullptr};
}

void spu::StartBoardController(uint32_t) {}

spu::Status spu::PerformOnI2CDevice(I2CController*, const mrl_device*,
                                    const wire::I2CServiceRequest&, std::span<std::byte>, bool) {
  return kNoDevice;
}
