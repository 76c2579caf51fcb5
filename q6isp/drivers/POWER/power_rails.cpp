// The power supply's task-side work: switching a position's rails through the board's device
// masks and keeping the rail-on flags, and the board tables it reads: rail-token lists and power
// scripts.
#include <algorithm>

#include "base/bits.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/POWER/power_rails";

/// A device-power mask: the board's device bits and the camera position.
namespace device_mask {
// Devices 0x3 at position 2 make the mask 0x02000003.
inline constexpr base::Field kDevices{.shift = 0, .width = 24};
inline constexpr base::Field kPosition{.shift = 24, .width = 8};
}  // namespace device_mask

/// Every device of `position`, with the position in the mask.
uint32_t PositionMask(CPowerSupply& supply, unsigned long position) {
  const uint32_t devices = supply.ConvertPowerRailBitfields(position, kPowerRailAll);
  return static_cast<uint32_t>(device_mask::kDevices.of(devices) |
                               device_mask::kPosition.of(position));
}

/// Which field of sPowerRailInfo each token fills.
struct TokenRow {
  uint32_t token;
  uint16_t sPowerRailInfo::* field;
};
// Searched by token, so row order is free. A token without a row is reported and skipped by both
// list walkers below.
constexpr TokenRow kTokenRows[] = {
    {kRailTokenClock, &sPowerRailInfo::clockGpio},
    {kRailTokenShutdown, &sPowerRailInfo::shutdownGpio},
    {kRailTokenAvdd1, &sPowerRailInfo::avdd1Gpio},
    {kRailTokenAvdd2, &sPowerRailInfo::avdd2Gpio},
    {kRailTokenDvdd, &sPowerRailInfo::dvddGpio},
    {kRailTokenAux1, &sPowerRailInfo::aux1Gpio},
    {kRailTokenAux2, &sPowerRailInfo::aux2Gpio},
    {kRailTokenAf, &sPowerRailInfo::afGpio},
    {kRailTokenAux3, &sPowerRailInfo::aux3Gpio},
    {kRailTokenAux4, &sPowerRailInfo::aux4Gpio},
};

/// Null for a token that names no rail.
const TokenRow* RowOf(uint32_t token) {
  const auto* row = std::ranges::find(kTokenRows, token, &TokenRow::token);
  return row != std::end(kTokenRows) ? row : nullptr;
}

void ReportUnknownToken(uint32_t token) {
  CLogger::Print("Unsupported power rail token %x", token);
}

}  // namespace

// Checks nothing itself: the caller must pass a position below kPositions and a group no higher
// than kPowerRailAll. That last value is 5, one past the end of a position's flags, hence its own
// branch.
void CPowerSupply::RailFlagsSet(unsigned long position, ePowerRail group, bool on) {
  if (group == kPowerRailAll) {
    std::ranges::fill(railOn[position], on ? 1 : 0);
  } else {
    railOn[position][group] = on ? 1 : 0;
  }
}

// Both the mask lookup and the switching are virtual, so the board decides what happens; the flags
// are kept here. A rejected target returns 0 and changes nothing.
uint32_t CPowerSupply::CmdTurnOnPower(unsigned long position, ePowerRail group) {
  if (!IsValidTarget("CmdTurnOnPower", position, group, true)) return 0;
  const uint32_t result = CmdTurnOnDevicePower(ConvertPowerRailBitfields(position, group));
  // The flags follow the request, not the result: they are set whatever the switching returned.
  RailFlagsSet(position, group, true);
  return result;
}

uint32_t CPowerSupply::CmdTurnOffPower(unsigned long position, ePowerRail group) {
  if (!IsValidTarget("CmdTurnOffPower", position, group, true)) return 0;
  // This mask is passed as the board converts it, without the position byte that PositionMask adds
  // for the calls that turn off whole positions.
  const uint32_t result = CmdTurnOffDevicePower(ConvertPowerRailBitfields(position, group));
  RailFlagsSet(position, group, false);
  return result;
}

// One call with every bit set covers all devices, so no mask per position is built here.
uint32_t CPowerSupply::CmdTurnOnAllRail() {
  (void)CmdTurnOnDevicePower(0xFFFF'FFFF);
  for (unsigned long position = 0; position < kPositions; ++position) {
    RailFlagsSet(position, kPowerRailAll, true);
  }
  return 0;
}

uint32_t CPowerSupply::CmdTurnOffAllRail() {
  // A mask has room for one position, so turning everything off takes one call per position.
  for (unsigned long position = 0; position < kPositions; ++position) {
    (void)CmdTurnOffDevicePower(PositionMask(*this, position));
    RailFlagsSet(position, kPowerRailAll, false);
  }
  return 0;
}

uint32_t CPowerSupply::CmdTurnOffSelRail(uint32_t positionMask, unsigned long count) {
  // Caps the walk at the six positions that have flags. The count also limits the mask: with
  // positionMask 0x5 and count 2, only position 0 is switched, because bit 2 is never looked at.
  const unsigned long positions = std::min(count, kPositions);
  const auto selected = [&](unsigned long position) {
    return base::Bit{static_cast<unsigned>(position)}.in(positionMask);
  };
  // Two passes: every selected position is switched off before the first flag is cleared, so a
  // query made meanwhile still sees them all as on.
  for (unsigned long position = 0; position < positions; ++position) {
    if (selected(position)) (void)CmdTurnOffDevicePower(PositionMask(*this, position));
  }
  for (unsigned long position = 0; position < positions; ++position) {
    if (selected(position)) RailFlagsSet(position, kPowerRailAll, false);
  }
  return 0;
}

// The list must end with kRailTokenEnd, as nothing else stops the walk. If a token appears twice,
// the later entry wins.
void CPowerSupply::PowerRailMapping(const void* list, sPowerRailInfo* info) {
  if (list == nullptr || info == nullptr) return;
  for (const auto* entry = static_cast<const sPowerRailDescr*>(list); entry->token != kRailTokenEnd;
       ++entry) {
    if (const TokenRow* row = RowOf(entry->token)) {
      // Keeps the low 16 bits, so a GPIO of all ones becomes 0xFFFF, which is kNoPowerRail.
      info->*row->field = static_cast<uint16_t>(entry->gpio);
    } else {
      ReportUnknownToken(entry->token);
    }
  }
}

// Drives the listed GPIOs directly, in list order and without pauses; with on false it drives them
// off. Rail flags and time codes are left as they are.
void CPowerSupply::ForceTurnOnPowerRail(bool on, const sPowerRailDescr* list) {
  if (list == nullptr) return;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  for (const sPowerRailDescr* entry = list; entry->token != kRailTokenEnd; ++entry) {
    // Tokens are checked first, so unknown ones are reported even when there is no configurator.
    if (RowOf(entry->token) == nullptr) {
      ReportUnknownToken(entry->token);
    } else if (configurator != nullptr) {
      configurator->GpioSet(static_cast<int>(entry->gpio), on);
    }
  }
}

void CPowerSupply::sendScript(unsigned long count, const sConfigScript* script) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // Ends at count or at kScriptEnd, whichever comes first; the count is tested first, so no record
  // past it is read.
  for (unsigned long n = 0; n < count && script[n].command != kScriptEnd; ++n) {
    const sConfigScript& record = script[n];
    switch (record.command) {
      case kScriptNop:
      case kScriptNop1:
        break;
      case kScriptWaitMs:
        // The value is one byte, so a record waits at most 255 ms; a 300 ms pause takes two, such
        // as 255 and 45. Waits run even without a configurator.
        ISP_delay(0, record.value);
        break;
      case kScriptResetMapWrite:
        if (configurator != nullptr) {
          // The target is a device number here, which the configurator's map turns into the place
          // to write within the supply's register window.
          registerBase.write32(configurator->GetDeviceSensorResetMap(record.target), record.value);
        }
        break;
      case kScriptClockMapWrite:
        if (configurator != nullptr) {
          registerBase.write32(configurator->GetDeviceSensorClockMap(record.target), record.value);
        }
        break;
      case kScriptGpioSet:
        // Any value other than 0 sets the GPIO on.
        if (configurator != nullptr) configurator->GpioSet(record.target, record.value != 0);
        break;
      default:
        // An unknown command is logged and skipped; the records after it still run.
        VRN_ERROR("%s: unknown script cmd %x\n", NameGet(), unsigned{record.command});
    }
  }
}
