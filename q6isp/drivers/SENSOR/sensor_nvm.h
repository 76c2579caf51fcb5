// The module-memory image a driver keeps: zeroed, with the board's external image copied in (at
// most the driver's size) when the module device data carries one.
#pragma once

#include <cstdint>

struct sSensorModuleDeviceData;

namespace sensor_kit {

/// A new[] buffer of `bytes`, or null when the heap has none.
uint8_t* NewNvmImage(uint32_t bytes, const sSensorModuleDeviceData* module);

}  // namespace sensor_kit
