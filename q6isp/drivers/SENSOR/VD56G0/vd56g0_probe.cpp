// Finding the VD56G0 on its bus and choosing the class of its revision; its power sequences.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/drivers/SENSOR/VD56G2/CImageSensorVD56G2.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

namespace id = vd56g0::identity;

constexpr uint64_t kTickNs = 1'000'000;
constexpr uint64_t kPowerUpNs = 1'300'000;

void Gpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

/// Boards whose rails need time between steps going down.
bool SlowRails() {
  uint32_t board = 0;
  if (CEnvironment::instance != nullptr) board = CEnvironment::instance->PlatformId();
  return board == 172 || board == 173;
}

}  // namespace

void CImageSensorVD56G0::PowerOnSequence(const sPowerRailInfo* rails) {
  Gpio(rails->clockGpio, true);
  Gpio(rails->aux1Gpio, true);
  Gpio(rails->dvddGpio, true);
  Gpio(rails->avdd1Gpio, true);
  if (rails->shutdownGpio != kNoPowerRail) {
    ISP_delay(0, 1);
    Gpio(rails->shutdownGpio, true);
  }
  ISP_delay(0, 2);
}

void CImageSensorVD56G0::PowerOffSequence(const sPowerRailInfo* rails) {
  const bool slow = SlowRails();
  for (uint16_t gpio : {rails->shutdownGpio, rails->dvddGpio, rails->avdd1Gpio}) {
    Gpio(gpio, false);
    if (slow) ISP_delay(0, 2);
  }
  Gpio(rails->aux1Gpio, false);
  Gpio(rails->clockGpio, false);
}

void CImageSensorVD56G0::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorVD56G0::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

CImageSensor* CImageSensorVD56G0::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDevice) {
  sPowerRailInfo rails;
  std::memset(&rails, 0xFF, sizeof(rails));
  void* list = nullptr;
  if (CPowerSupply::instance != nullptr &&
      CPowerSupply::instance->GetPowerRail(powerDevice, kPowerRailSensor, &list) != 0) {
    CPowerSupply::instance->PowerRailMapping(list, &rails);
    PowerOnSequence(&rails);
  }
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != vd56g0::kChipNumber) {
    return nullptr;
  }
  const TICKS wait = static_cast<TICKS>(kPowerUpNs / kTickNs);
  ISP_delay(0, wait);
  uint8_t bytes[4] = {};
  const secure_boot::RegisterPort port(bus, vd56g0::kAddress);
  if (port.Read(id::kDeviceId, bytes, sizeof(bytes)) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  const uint16_t device = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  const uint16_t revision = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
  const uint8_t major = bytes[2];
  const uint8_t minor = bytes[3];
  if (device < id::kVd56g0 || device > id::kVd56g2) {
    CLogger::Print("VD56G0: UNRECOGNIZED DID %04x\n", device);
    return nullptr;
  }
  CImageSensorVD56G0* driver = nullptr;
  if (major == id::kMajorB) {
    if (device == id::kVd56g2) {
      if ((revision & 0xFFF0) != 0x0B00) {
        CLogger::Print("VD56G0: UNRECOGNIZED QUENTRA VERSION! %04x", revision);
        return nullptr;
      }
      driver = new CImageSensorVD56G2MI(name, parent, bus, module, revision);
    } else if (device == id::kVd56g0Ba) {
      if ((revision & 0xFFF0) != 0x0BA0) {
        CLogger::Print("VD56G0: UNRECOGNIZED QUASKO VERSION! %04x\n", revision);
        return nullptr;
      }
      driver = new CImageSensorVD56G0BA(name, parent, bus, module, revision);
    } else if (minor > 15) {
      driver = new CImageSensorVD56G0B2(name, parent, bus, module, revision);
    } else {
      driver = new CImageSensorVD56G0B0(name, parent, bus, module, revision);
    }
  } else if (major == id::kMajorA) {
    driver = minor > 15 ? new CImageSensorVD56G0A4(name, parent, bus, module)
                        : new CImageSensorVD56G0A0(name, parent, bus, module);
  } else {
    CLogger::Print("VD56G0: UNRECOGNIZED SENSOR VERSION! %02x%02x\n", major, minor);
    return nullptr;
  }
  driver->PowerDeviceIdSet(powerDevice);
  driver->PowerRailUpdate(&rails);
  return driver;
}
