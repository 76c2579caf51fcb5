#include "ombrelfw/bryx/drivers/FE/CDeviceDriver.h"

CDeviceDriver::CDeviceDriver(const char* name, CObject* parent, hal::Window registers)
    : CObject(name, parent), registers_(registers) {}

int CDeviceDriver::Info() const {
  int printed = CObject::Info();
  if (id_ != kNoId) printed += InfoPrint("  ID: %#08x\n", id_);
  return printed;
}

CDeviceDriver* CDeviceDriver::RegisterSettingsLoad(const uint32_t* list, size_t length) {
  if (length < sizeof(uint32_t)) return this;
  for (size_t pair = 0; pair < length / (2 * sizeof(uint32_t)); ++pair) {
    registers_.write32(list[2 * pair], list[2 * pair + 1]);
  }
  return this;
}
