/*
 * Moves single bytes between a caller and a device's registers, passing each bus status through
 * Logged, which reports a failure and hands the status back unchanged.
 */
#include "zizov/SPU/drivers/register_access.h"

#include "zizov/SPU/service/log.h"

namespace spu::drivers {

Status Logged(Status status, const char* name, int line) {
  if (status != kOk) SPU_log(kLogError, name, line, "CheckMacros: %s error: %x", name, status);
  return status;
}

Status WriteRegister8(KQSMBDevice& device, const char* name, uint8_t reg, uint8_t value, int line) {
  const std::byte data[] = {std::byte{value}};
  return Logged(device.writeRegister(reg, data), name, line);
}

Status ReadRegister8(KQSMBDevice& device, const char* name, uint8_t reg, uint8_t& value, int line) {
  std::byte data[1] = {};
  const Status status = Logged(device.readRegister(reg, data), name, line);
  // Assigned after a failed read too, so callers must check the status before using the value.
  value = std::to_integer<uint8_t>(data[0]);
  return status;
}

}  // namespace spu::drivers
