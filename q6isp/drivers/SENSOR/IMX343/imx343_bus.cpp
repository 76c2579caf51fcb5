// The IMX343 family's probe-time transfers and rail mapping.
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"

#include <cstring>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"

namespace imx343::bus {

// The bus takes the register as a two-byte sub-address, high byte first: 0x0A3C goes out as 0x0A,
// 0x3C.
uint32_t Read(CSMBusController* bus, uint8_t device, uint16_t reg, uint8_t* out, size_t length) {
  const uint8_t sub[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  return bus->Read(device, sub, 2, out, length, CSMBusController::kDefaultTimeout);
}

uint32_t WriteByte(CSMBusController* bus, uint8_t device, uint16_t reg, uint8_t value) {
  return bus->Write(device, reg, static_cast<unsigned char>(value),
                    CSMBusController::kDefaultTimeout);
}

void MapRails(unsigned long position, sPowerRailInfo* rails) {
  // Filling first means an early return below still leaves every rail field at 0xFFFF, so a caller
  // can hand the record to PowerOffSequence.
  std::memset(rails, 0xFF, sizeof *rails);
  CPowerSupply* power = CPowerSupply::instance;
  if (power == nullptr) return;
  void* list = nullptr;
  if (power->GetPowerRail(position, static_cast<ePowerRail>(0), &list) == 0) return;
  power->PowerRailMapping(list, rails);
  // The rails are already on when this returns, so a probe that then rejects the sensor has to
  // switch them off itself.
  CImageSensorIMX343::PowerOnSequence(rails);
}

}  // namespace imx343::bus
