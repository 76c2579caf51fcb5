// Probe helpers: see sensor_rails.h.
#include "q6isp/drivers/SENSOR/sensor_rails.h"

#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/os/environment.h"

namespace sensor_kit {

bool ProbeRailsGet(unsigned long powerDeviceId, sPowerRailInfo* rails) {
  std::memset(rails, 0xFF, sizeof *rails);
  CPowerSupply* supply = CPowerSupply::instance;
  void* descriptor = nullptr;
  if (supply == nullptr ||
      supply->GetPowerRail(powerDeviceId, kPowerRailSensor, &descriptor) == 0) {
    return false;
  }
  supply->PowerRailMapping(descriptor, rails);
  return true;
}

uint16_t RailGpio(const sPowerRailInfo& rails, RailField field) {
  const uint16_t fields[] = {rails.avdd1Gpio, rails.avdd2Gpio,   rails.dvddGpio, rails.aux1Gpio,
                             rails.aux2Gpio,  rails.afGpio,      rails.aux3Gpio, rails.aux4Gpio,
                             rails.clockGpio, rails.shutdownGpio};
  return fields[static_cast<size_t>(field) - 1];
}

void RailSet(const sPowerRailInfo& rails, RailField field, bool on) {
  const uint16_t gpio = RailGpio(rails, field);
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

uint32_t ReadRegisters(CSMBusController& bus, uint16_t address, uint16_t reg, uint8_t* out,
                       size_t bytes, unsigned int timeout) {
  const uint8_t subAddress[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  return bus.Read(address, subAddress, 2, out, bytes, timeout);
}

bool ReadIdentity(CSMBusController& bus, uint16_t address, uint16_t reg, uint8_t* out,
                  size_t bytes) {
  if (ReadRegisters(bus, address, reg, out, bytes) == 0) return true;
  bus.ErrorCountAdd(-1);
  return false;
}

uint32_t BoardId() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

}  // namespace sensor_kit
