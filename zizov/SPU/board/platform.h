// The kernel devices of the board that the hub's core brings up and drives.
#pragma once

#include "kernel/dev/gpio.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/random.h"
#include "kernel/dev/uart.h"

namespace spu::platform {

mrl_power_manager& PowerManager();
/// 0 or 1.
mrl_gpio_controller& GpioBlock(uint32_t index);
/// 0 to 2: the UARTs of power domains 1 to 3.
mrl_uart& Uart(uint32_t index);

/// Initialises the devices and powers the domains, in the order that the board wants.
void StartDevices();

}  // namespace spu::platform

/// The kernel's random-number device, which refills the hub's pool.
mrl_random_device& SPU_random_device();
