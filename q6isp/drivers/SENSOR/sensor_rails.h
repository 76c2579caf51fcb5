// What every sensor probe shares: the rail record of its power device (every field 0xFFFF where
// the board has no such GPIO), switching one rail, and the identity read whose failure takes the
// counted bus error back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CSMBusController;

namespace sensor_kit {

/// The fields of sPowerRailInfo by the position (1 to 10) that the driver descriptions use.
enum class RailField : uint8_t {
  k1 = 1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  k10,
};

/// Fills `rails` with 0xFF, then from the board's descriptor of `powerDeviceId` when the power
/// supply exists and has one. True when the board describes the rails.
bool ProbeRailsGet(unsigned long powerDeviceId, sPowerRailInfo* rails);

/// The GPIO of one field.
uint16_t RailGpio(const sPowerRailInfo& rails, RailField field);
/// True when the field names a GPIO.
inline bool RailPresent(const sPowerRailInfo& rails, RailField field) {
  return RailGpio(rails, field) != kNoPowerRail;
}
/// Drives the field's GPIO; nothing for a field without one.
void RailSet(const sPowerRailInfo& rails, RailField field, bool on);

/// Reads `bytes` identity bytes at the 16-bit register `reg`. A failed read takes its counted
/// error back from the bus (-1) and answers false.
[[nodiscard]] bool ReadIdentity(CSMBusController& bus, uint16_t address, uint16_t reg, uint8_t* out,
                                size_t bytes);

/// Reads `bytes` at the 16-bit register `reg` (big-endian address); the bus result.
uint32_t ReadRegisters(CSMBusController& bus, uint16_t address, uint16_t reg, uint8_t* out,
                       size_t bytes, unsigned int timeout = 0x7FFF'FFFF);

/// The board id of the environment (0 without one).
uint32_t BoardId();

}  // namespace sensor_kit
