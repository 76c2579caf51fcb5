/*
 * Carries out the single steps of the power supplies by turning a board GPIO index into a driver
 * call or a switch. A lookup in the configurator's GPIO map yields a driver and that driver's own
 * pin number. The voltage, clock, slot and attribute steps use the logging form of the lookup and
 * drop the driver's result, so a failed call there goes unreported. Switching and level reads go
 * to the configurator itself. The configurator instance is fetched anew on each use, and without
 * one a step is skipped or answers a default.
 */
#include "q6isp/common/misc/Q8/board_power_steps.h"

#include "base/arithmetic.h"
#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"
#include "vrn/core/CLogger.h"

namespace board_power {

// The pin is written only when a driver is returned, so callers preset it and test the driver
// before using it.
CGPIODriver* DriverOf(int gpio, unsigned* pin) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sGPIOEntry* entry = configurator != nullptr ? configurator->GpioEntryGet(gpio) : nullptr;
  CGPIODriver* driver = entry != nullptr && entry->driver != nullptr ? entry->driver() : nullptr;
  if (driver != nullptr) *pin = entry->pin;
  return driver;
}

CGPIODriver* DriverOrLog(const CObject& supply, const char* operation, int gpio, unsigned* pin) {
  CGPIODriver* driver = DriverOf(gpio, pin);
  if (driver == nullptr) {
    CLogger::Log("%s: %s Missing GPIO LUT or driver for GPIO %i\n", supply.NameGet(), operation,
                 gpio);
  }
  return driver;
}

void VoltageSet(const CObject& supply, const char* operation, int gpio, int millivolts) {
  unsigned pin = 0;
  if (CGPIODriver* driver = DriverOrLog(supply, operation, gpio, &pin)) {
    (void)driver->SetVoltage(pin, millivolts);
  }
}

void ClockConfigure(const CObject& supply, const char* operation, int gpio, bool enable,
                    unsigned milliamps) {
  unsigned pin = 0;
  if (CGPIODriver* driver = DriverOrLog(supply, operation, gpio, &pin)) {
    (void)driver->ClockConfigure(pin, enable, milliamps);
  }
}

void SlotConfigure(const CObject& supply, const char* operation, int gpio, unsigned slot) {
  unsigned pin = 0;
  if (CGPIODriver* driver = DriverOrLog(supply, operation, gpio, &pin)) {
    (void)driver->PowerOnOffSlotConfigure(pin, slot);
  }
}

void AttributeSet(const CObject& supply, const char* operation, int gpio, unsigned attribute) {
  unsigned pin = 0;
  if (CGPIODriver* driver = DriverOrLog(supply, operation, gpio, &pin)) {
    (void)driver->ConfigureAttrib(pin, static_cast<gpioAttrib>(attribute));
  }
}

// Switches in list order, one GpioSet per entry, so the caller's order is the electrical order.
void Switch(std::initializer_list<int> gpios, bool on) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  for (const int gpio : gpios) {
    if (configurator != nullptr) configurator->GpioSet(gpio, on);
  }
}

uint32_t Level(int gpio) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->GpioRead(gpio) : 0;
}

// The trims are a list and not a range, as 3 is absent; a null PMU answers false.
bool IsLowOtpTrim(const CGPIODriverPemberk* pmu) {
  constexpr uint8_t kLowTrims[] = {2, 4, 5, 6, 7};
  if (pmu == nullptr) return false;
  for (const uint8_t trim : kLowTrims) {
    if (pmu->OtpTrimGet() == trim) return true;
  }
  return false;
}

// The const is cast away only to fit the out type; the lists are constants and must not be written
// through it.
int RailFound(const sPowerRailDescr* list, void** descriptor) {
  if (list == nullptr || descriptor == nullptr) return 0;
  *descriptor = const_cast<sPowerRailDescr*>(list);
  return 1;
}

// Only the low 32 bits of the time code are converted, so the stamp starts over when they wrap.
double Seconds() {
  return static_cast<double>(ClockToSecondConvert(static_cast<uint32_t>(IspTimeCodeGet())));
}

int FocusSupplySet(const CObject& supply, int gpio, float millivolts, bool integerText) {
  unsigned pin = 0;
  CGPIODriver* driver = DriverOf(gpio, &pin);
  if (driver == nullptr) {
    CLogger::Log("%s: %s Missing GPIO LUT or driver for RCAM wide\n", supply.NameGet(),
                 "MiscOutputSet");
    return 0;
  }
  // A nonzero SetVoltage result is success here, and the failure log depends on the debug level,
  // unlike the missing-driver log.
  if (driver->SetVoltage(pin, base::SaturateCast<int>(millivolts)) != 0) return 1;
  if (supply.DbgLevelGet() >= vrn::kErrorLevel) {
    if (integerText) {
      CLogger::Log("%s: voltage set failed %d mV\n", supply.NameGet(),
                   base::SaturateCast<int>(millivolts));
    } else {
      CLogger::Log("%s: voltage set failed %f mV\n", supply.NameGet(),
                   static_cast<double>(millivolts));
    }
  }
  return 0;
}

uint16_t ConversionThrough(CGPIODriver* driver, uint16_t index) {
  if (driver == nullptr) return 0xFFFF;
  return base::SaturateCast<uint16_t>(driver->GetOutputs(index, false));
}

// The GPIO only picks the driver; its pin is discarded, since the index names the ADC channel.
uint16_t ConversionThrough(int gpio, uint16_t index) {
  unsigned pin = 0;
  return ConversionThrough(DriverOf(gpio, &pin), index);
}

}  // namespace board_power
