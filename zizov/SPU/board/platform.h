// The kernel devices of the board that the hub's core brings up and drives.
#pragma once

#include "kernel/dev/gpio.h"
#include "kernel/dev/power_manager.h"

namespace spu::platform {

mrl_power_manager& PowerManager();
/// 0 or 1.
mrl_gpio_controller& GpioBlock(uint32_t index);

/// Initialises the devices and powers the domains, in the order that the board wants.
void StartDevices();

}  // namespace spu::platform
