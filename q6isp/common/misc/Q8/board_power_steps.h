// The steps the boards' power supplies share: a board GPIO's driver and pin through the
// configurator's map (a missing one is logged and the step skipped), the rail-bit arithmetic
// and the time stamp of their log lines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CGPIODriver;
class CGPIODriverPemberk;

namespace board_power {

/// The driver and pin of a board GPIO, or null.
CGPIODriver* DriverOf(int gpio, unsigned* pin);
/// The same, logging "%s: %s Missing GPIO LUT or driver for GPIO %i\n" when there is none.
CGPIODriver* DriverOrLog(const CObject& supply, const char* operation, int gpio, unsigned* pin);

void VoltageSet(const CObject& supply, const char* operation, int gpio, int millivolts);
void ClockConfigure(const CObject& supply, const char* operation, int gpio, bool enable,
                    unsigned milliamps);
void SlotConfigure(const CObject& supply, const char* operation, int gpio, unsigned slot);
void AttributeSet(const CObject& supply, const char* operation, int gpio, unsigned attribute);
void Switch(std::initializer_list<int> gpios, bool on);
uint32_t Level(int gpio);

/// Whether a camera PMU's OTP trim (2, 4, 5, 6 or 7) asks for the lower analogue supplies.
bool IsLowOtpTrim(const CGPIODriverPemberk* pmu);

/// GetPowerRail's answer: 1 with the list stored, or 0 for none or a null out pointer.
int RailFound(const sPowerRailDescr* list, void** descriptor);

/// The ISP time in seconds, for the supplies' log lines.
double Seconds();

/// The focus-motor supply to `millivolts`; 1, or 0 after "%s: voltage set failed ..." or the
/// missing-entry log.
int FocusSupplySet(const CObject& supply, int gpio, float millivolts, bool integerText);

/// An ADC channel read through the driver of `gpio` as an integer; 0xFFFF without one.
uint16_t ConversionThrough(int gpio, uint16_t index);
/// An ADC channel read through `driver`; 0xFFFF without one.
uint16_t ConversionThrough(CGPIODriver* driver, uint16_t index);

}  // namespace board_power
