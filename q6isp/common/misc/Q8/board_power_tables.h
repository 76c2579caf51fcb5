// The boards' power data: the rail-bit word of each channel, the rail-token lists of each camera
// device (a {token, board GPIO index} pair each, ended by kRailTokenEnd) and the power-up scripts
// (a GPIO index, a value and a command each). Indices are those of the boards' GPIO tables.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace board_power {

/// One word a channel 0-5; bit 31 marks a used word and is removed by the 24-bit mask.
using RailBits = uint32_t[6];
extern const RailBits kRailBitsZ7v, kRailBitsW905, kRailBitsT8Q;

/// A device-power request: channel << 24 | the rail's bits of the channel's word (rail 5: the
/// whole word; rail 4 on the PMU boards: the photometer bit 0x10), in 24 bits. Nothing for a
/// channel of 6 or more or another rail.
uint32_t RailRequest(const uint32_t (&table)[6], unsigned long channel, ePowerRail rail,
                     bool photometerBit);

// Rail-token lists.
extern const sPowerRailDescr kZ7vWide[], kZ7vWideAF[], kZ7vTele[], kZ7vTeleAF[], kZ7vSWide[],
    kZ7vFCAM[], kZ7vCevarn[], kZ7vQuillon[];
extern const sPowerRailDescr kW905Wide[], kW905WideAF[], kW905SWide[], kW905SWideBeforeEvt[],
    kW905FCAM[], kW905Cevarn[], kW905Quillon[];
extern const sPowerRailDescr kT8QWide[], kT8QWideAF[], kT8QFCAM[];

// Power-up scripts, each ended by its end command.
extern const std::span<const sConfigScript> kScriptZ7vTwoPmu, kScriptZ7vOnePmu, kScriptW905;

}  // namespace board_power
