// The board's GPIO map: every GPIO index the camera code passes lands on a pin of one driver. Pins
// on the shared list (rails that several devices use) count their ONs under the GPIO lock and go
// low only when every ON has had its OFF; every other pin has one owner and is never locked. The
// bounds and list checks run outside the lock.
#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/CSystemConfigurator";

}  // namespace

int CSystemConfigurator::GeneralGpioInit() {
  gpioLock = static_cast<RESOURCE>(CResourcePool::instance->Acquire());
  KS_defres(gpioLock, 1);
  switch (CEnvironment::instance->PlatformId()) {
    case kBoardZ7v:
    case kBoardZ7vB:
      (void)GpioMapInitZ7v(gpioConfig, this);
      break;
    case kBoardT8Q:
      (void)GpioMapInitT8Q(gpioConfig, this);
      break;
    case kBoardW905:
      (void)GpioMapInitW905(gpioConfig, this);
      break;
    default:
      break;
  }
  if (gpioConfig.count != 0) {
    gpioConfig.refCounts = static_cast<uint8_t*>(_vrnCalloc(gpioConfig.count, 1));
  }
  return 0;
}

void CSystemConfigurator::GeneralGpioDeinit() {
  for (size_t slot = sGPIOConfig::kDrivers; slot-- > 0;) {
    CGPIODriver* driver = gpioConfig.drivers[slot];
    if (driver == nullptr) continue;
    if (driver->DeInitialize() != 0) {
      VRN_ERROR("%s: %s GPIO %lu deinit failed!\n", NameGet(), "GeneralGpioDeinit",
                static_cast<unsigned long>(slot));
    }
    delete driver;
  }
  _vrnFree(gpioConfig.refCounts);
  gpioConfig = {};
  if (gpioLock != 0) (void)CResourcePool::instance->Return(gpioLock);
  gpioLock = 0;
}

void CSystemConfigurator::GpioSuspend() {
  for (size_t slot = sGPIOConfig::kDrivers; slot-- > 0;) {
    CGPIODriver* driver = gpioConfig.drivers[slot];
    if (driver != nullptr && driver->DeInitialize() != 0) {
      VRN_ERROR("%s: %s GPIO %lu deinit failed!\n", NameGet(), "GpioSuspend",
                static_cast<unsigned long>(slot));
    }
  }
  for (uint16_t index = 0; gpioConfig.refCounts != nullptr && index < gpioConfig.count; ++index)
    gpioConfig.refCounts[index] = 0;
}

void CSystemConfigurator::GpioReset() {
  for (CGPIODriver* driver : gpioConfig.drivers) {
    if (driver != nullptr) (void)driver->Reset();
  }
}

const sGPIOEntry* CSystemConfigurator::GpioEntryGet(int index) {
  if (index < 0 || index >= gpioConfig.count) {
    VRN_ERROR("gpio %d not exist!\n", index);
    return nullptr;
  }
  return &gpioConfig.entries[index];
}

CGPIODriver* CSystemConfigurator::GpioDriverOf(int index, const char* missingText) {
  const sGPIOEntry* entry =
      index >= 0 && index < gpioConfig.count ? &gpioConfig.entries[index] : nullptr;
  CGPIODriver* driver = entry != nullptr && entry->driver != nullptr ? entry->driver() : nullptr;
  if (driver == nullptr) {
    VRN_ERROR(missingText, index);
    return nullptr;
  }
  if (!driver->IsPinValid(entry->pin)) {
    VRN_ERROR("%s invalid gpio index %d\n", driver->NameGet(), static_cast<int>(entry->pin));
    return nullptr;
  }
  return driver;
}

bool CSystemConfigurator::IsSharedGpio(int index) const {
  for (uint16_t i = 0; i < gpioConfig.sharedCount; ++i) {
    if (gpioConfig.sharedList[i] == static_cast<uint32_t>(index)) return true;
  }
  return false;
}

void CSystemConfigurator::GpioSet(int index, bool on) {
  CGPIODriver* driver = GpioDriverOf(index, "gpio %d not exist!");
  if (driver == nullptr) return;
  const uint16_t pin = gpioConfig.entries[index].pin;
  if (!IsSharedGpio(index)) {
    (void)driver->GpioSet(pin, on);
    return;
  }
  CScopedLock guard(gpioLock);
  uint8_t& count = gpioConfig.refCounts[index];
  if (on) {
    if (count == 0) (void)driver->GpioSet(pin, true);
    ++count;
    return;
  }
  if (count > 0) {
    --count;
  } else {
    VRN_WARNING("gpio %d unbalanced ON/OFF", index);
  }
  if (count == 0) (void)driver->GpioSet(pin, false);
}

uint32_t CSystemConfigurator::GpioRead(int index) {
  CGPIODriver* driver = GpioDriverOf(index, "gpio %d not exist!\n");
  if (driver == nullptr) return 0;
  const uint16_t pin = gpioConfig.entries[index].pin;
  if (!IsSharedGpio(index)) return driver->GpioRead(pin);
  CScopedLock guard(gpioLock);
  return driver->GpioRead(pin);
}

uint32_t CSystemConfigurator::GpioIsrRegister(int index, long handler) {
  CGPIODriver* driver = GpioDriverOf(index, "gpio %d not exist!\n");
  return driver != nullptr ? driver->GpioInterruptRegister(gpioConfig.entries[index].pin, handler)
                           : 1;
}

uint32_t CSystemConfigurator::GpioIsrUnregister(int index, long handler) {
  CGPIODriver* driver = GpioDriverOf(index, "gpio %d not exist!\n");
  return driver != nullptr ? driver->GpioInterruptUnregister(gpioConfig.entries[index].pin, handler)
                           : 1;
}

uint32_t CSystemConfigurator::GpioIsrClear(int index) {
  CGPIODriver* driver = GpioDriverOf(index, "gpio %d not exist!\n");
  return driver != nullptr ? driver->GpioInterruptClear(gpioConfig.entries[index].pin) : 1;
}

void CSystemConfigurator::GpioInfo() {
  for (int index = 0; index < gpioConfig.count; ++index) {
    const sGPIOEntry& entry = gpioConfig.entries[index];
    CGPIODriver* driver = entry.driver != nullptr ? entry.driver() : nullptr;
    if (driver == nullptr) continue;
    int voltage = -1;
    int current = -1;
    const bool measured = driver->GetAdcChannel(entry.pin, voltage, current) != 0;
    const int level = static_cast<int>(GpioRead(index));
    const char* sharing = IsSharedGpio(index) ? "shared" : "alone ";
    if (!measured) {
      CLogger::Print("%02d: {%s.%02d %s}, %42s   %d\n", index, driver->NameGet(),
                     static_cast<int>(entry.pin), sharing, entry.name, level);
      continue;
    }
    const auto reading = [driver](int channel) {
      return channel == -1 ? -1 : static_cast<int>(driver->GetOutputs(channel, false));
    };
    CLogger::Print("%02d: {%s.%02d %s}, %42s   %d    <%d mV, %d uA>\n", index, driver->NameGet(),
                   static_cast<int>(entry.pin), sharing, entry.name, level, reading(voltage),
                   reading(current));
  }
}
