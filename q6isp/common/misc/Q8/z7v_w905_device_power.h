// What the two camera-PMU boards' supplies share: device power by rail, in the order the boards
// bring their cameras up, with the shutdown levels they print and the powered-mask bits of each
// device; their descriptor-driven rail switch; and the second analogue supply's trim.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace board_power {

/// The third output source: the second analogue supply of a channel.
inline constexpr ePowerOutputSrc kPowerOutputAnalogTrim = static_cast<ePowerOutputSrc>(3);
/// ManualConversionRead's source of the expander.
inline constexpr uint16_t kConversionExpander = 0x10;

/// One device of the device-power order: its channel, the lines that print its shutdown level
/// (supply name, ISP seconds, level) when it comes on and goes off, that line's board GPIO, and
/// its bit of the powered mask.
struct sDevicePowerRow {
  int channel;  ///< -1: no device.
  const char* enabled;
  const char* disabled;
  int shutdownGpio;
  uint32_t maskBit;
};

struct sDevicePowerBoard {
  sDevicePowerRow sensorFirst[2];  ///< Rail 0 of the front cameras, before the photometer.
  sDevicePowerRow sensorThen[3];   ///< Rail 0 of the rear cameras, after it.
  sDevicePowerRow focus[2];        ///< Rail 2.
  int thirdRailChannels[3];        ///< Rail 3; -1 past the last.
  int photometerSupply;
};

/// Switches the rails of `request` (channel in bits 24-31) as the board orders them, prints the
/// shutdown levels, waits to settle (5 ms on, 1 ms off, none for exactly 0x20) and updates the
/// powered mask. The caller then calls the camera-PMU supply's command.
void DevicePower(CPowerSupply& supply, const sDevicePowerBoard& board,
                 CDeviceDriverPeripheral* const (&devices)[6][5], uint32_t request, bool on,
                 uint32_t& poweredMask);

/// EnablePowerRail of the two PMU boards: the descriptors of rails 0, 2, 3, and the photometer
/// supply for bit 4.
void EnableRails(CPowerSupply& supply, bool on, unsigned long channel, uint32_t bits,
                 int photometerSupply);

/// One channel's second analogue supply and its voltage when mode is not 0 (1,950 mV when it is).
struct sAnalogTrim {
  unsigned long channel;
  int gpio;
  int millivolts;
};
/// MiscOutputSet source 3: 1 (also after a missing entry's log), or 0 for a channel without one.
int AnalogTrimSet(const CObject& supply, unsigned long channel, int mode,
                  std::initializer_list<sAnalogTrim> trims);

}  // namespace board_power
