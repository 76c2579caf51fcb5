// The steps the boards' power supplies share: a board GPIO's driver and pin through the
// configurator's map (a missing one is logged and the step skipped), the rail-bit arithmetic
// and the time stamp of their log lines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CGPIODriver;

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

/// The ISP time in seconds, for the supplies' log lines.
double Seconds();

/// channel << 24 | the rail's bits of the channel's word, in 24 bits.
uint32_t RailRequest(const uint32_t (&table)[6], unsigned long channel, ePowerRail rail,
                     bool photometerBit);

/// The focus-motor supply to `millivolts`; 1, or 0 after "%s: voltage set failed ..." or the
/// missing-entry log.
int FocusSupplySet(const CObject& supply, int gpio, float millivolts, bool integerText);

/// An ADC channel read through the driver of `gpio` as an integer; 0xFFFF without one.
uint16_t ConversionThrough(int gpio, uint16_t index);
/// An ADC channel read through `driver`; 0xFFFF without one.
uint16_t ConversionThrough(CGPIODriver* driver, uint16_t index);

}  // namespace board_power
