// Finding the IMX414 on its bus, and its power sequences.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414";

namespace id = imx414::identity;

void Gpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

}  // namespace

void CImageSensorIMX414::PowerOnSequence(const sPowerRailInfo* rails) {
  Gpio(rails->aux1Gpio, true);
  Gpio(rails->dvddGpio, true);
  Gpio(rails->avdd1Gpio, true);
  Gpio(rails->avdd2Gpio, true);
  Gpio(rails->clockGpio, true);
  if (rails->shutdownGpio != kNoPowerRail) {
    ISP_delay(0, 2);
    Gpio(rails->shutdownGpio, true);
  }
  ISP_delay(0, 5);
}

void CImageSensorIMX414::PowerOffSequence(const sPowerRailInfo* rails) {
  Gpio(rails->shutdownGpio, false);
  ISP_delay(0, 2);
  Gpio(rails->clockGpio, false);
  ISP_delay(0, 2);
  Gpio(rails->avdd2Gpio, false);
  Gpio(rails->avdd1Gpio, false);
  Gpio(rails->dvddGpio, false);
  Gpio(rails->aux1Gpio, false);
  ISP_delay(0, 2);
}

void CImageSensorIMX414::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorIMX414::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

bool CImageSensorIMX414::NVMDataAccessible(unsigned short address, CSMBusController* bus) {
  const secure_boot::RegisterPort port(bus, address);
  const uint16_t writes[] = {imx414::link::kLinkEnable, imx414::link::kMainEnable,
                             imx414::reg::kNvmPrepare, imx414::nvm::kPage, imx414::nvm::kStart};
  const uint8_t values[] = {0, 0, 0, 0, 1};
  for (size_t i = 0; i < std::size(writes); ++i) {
    if (port.Write(writes[i], values[i]) != 0) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Sensor NVM Data not accessible\n");
      return false;
    }
  }
  return true;
}

CImageSensor* CImageSensorIMX414::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long powerDevice) {
  sPowerRailInfo rails;
  std::memset(&rails, 0xFF, sizeof(rails));
  void* list = nullptr;
  if (CPowerSupply::instance != nullptr &&
      CPowerSupply::instance->GetPowerRail(powerDevice, kPowerRailSensor, &list) != 0) {
    CPowerSupply::instance->PowerRailMapping(list, &rails);
    PowerOnSequence(&rails);
  }
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx414::kChipNumber) {
    CLogger::Print("IMX414: Invalid Sensor ID: 0x%x\n", module->expectedSensorId);
    return nullptr;
  }
  uint8_t identity[id::kBytes] = {};
  const secure_boot::RegisterPort port(bus, imx414::kAddress);
  if (port.Read(id::kIdentity, identity, sizeof(identity)) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  // A wrong chip keeps its rails.
  if (identity[0] != id::kModelHigh || identity[1] != id::kModelLow) return nullptr;
  if (!NVMDataAccessible(imx414::kAddress, bus)) return nullptr;
  CImageSensorIMX414* driver = identity[id::kFrev1Offset] == id::kEs2Frev1
                                   ? new CImageSensorIMX414ES2(name, parent, bus, module)
                                   : new CImageSensorIMX414(name, parent, bus, module);
  (void)position;
  driver->PowerDeviceIdSet(powerDevice);
  driver->PowerRailUpdate(&rails);
  return driver;
}
