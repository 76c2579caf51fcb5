/*
 * Carries out one service request through an i2cdevice built for that call alone, so its lock,
 * statistics and flags, retry and abort included, last no longer than the request.
 */
#include "zizov/SPU/bus/i2c/device_request.h"

#include "zizov/SPU/bus/i2c/i2cdevice.h"
#include "zizov/SPU/service/log.h"

namespace spu {
namespace {

Status Perform(i2cdevice& device, const wire::I2CServiceRequest& request, std::span<std::byte> data,
               bool read) {
  // Must precede the transfer: a device built from a hardware record has no controller until
  // resolve finds one, and the bus dereferences that pointer unchecked.
  SPU_TRY(I2C_bus().resolve(device));
  const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(data.data()), data.size());
  return read ? device.readRegister(request.reg, bytes) : device.writeRegister(request.reg, bytes);
}

}  // namespace

Status PerformOnI2CDevice(I2CController* controller, const mrl_device* hardware,
                          const wire::I2CServiceRequest& request, std::span<std::byte> data,
                          bool read) {
  const auto address = static_cast<uint8_t>(request.address);
  if (hardware != nullptr) {
    i2cdevice device(hardware, address, request.flags);
    return Perform(device, request, data, read);
  }
  i2cdevice device(controller, I2CController::kAnySlot, address, request.flags);
  return Perform(device, request, data, read);
}

}  // namespace spu
