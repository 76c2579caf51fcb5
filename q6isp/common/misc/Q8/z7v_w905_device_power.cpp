/*
 * Switches a camera channel's power rails on or off from one packed request word and sets a
 * channel's analog trim voltage. DevicePower splits the request into channel and rail bits, then
 * walks the board's rows in a fixed order, waits for the supplies to settle and updates the
 * caller's mask of powered devices. A rail goes through its registered device driver; without one,
 * a diagnostics image falls back to EnableRails, which works from the supply's own rail
 * descriptors.
 */
#include "q6isp/common/misc/Q8/z7v_w905_device_power.h"

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/Q8/board_power_steps.h"
#include "q6isp/common/misc/Q8/board_power_supplies.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace board_power {
namespace {

constexpr int32_t kOnSettleMs = 5;
constexpr int32_t kOffSettleMs = 1;

// One request's context, held by reference: it must not outlive the DevicePower call, and clearing
// a bit in `mask` changes the caller's mask directly.
struct sSwitch {
  CPowerSupply& supply;
  CDeviceDriverPeripheral* const (&devices)[6][5];
  uint32_t bits;
  bool on;
  int photometerSupply;
  uint32_t& mask;

  /// One rail of the channel: its registered device, or in a diagnostics image its descriptor.
  void Rail(unsigned long channel, ePowerRail rail) const {
    if (CDeviceDriverPeripheral* device = devices[channel][rail]) {
      on ? device->PowerOn() : device->PowerOff();
    } else if (CEnvironment::IsDiagsImage()) {
      // Takes the request's whole set of bits rather than `rail`, so a single call covers each
      // rail that the request names.
      EnableRails(supply, on, channel, bits, photometerSupply);
    }
  }

  /// The row's rail, its shutdown level printed, and off its mask bit cleared.
  void Device(unsigned long channel, const sDevicePowerRow& row, ePowerRail rail,
              bool print) const {
    // A negative channel marks an unused row, so it is tested before the cast to unsigned.
    if (row.channel < 0 || static_cast<unsigned long>(row.channel) != channel) return;
    Rail(channel, rail);
    if (print) {
      CLogger::Log(on ? row.enabled : row.disabled, supply.NameGet(), Seconds(),
                   static_cast<unsigned>(Level(row.shutdownGpio)));
    }
    // Clears only this row's bit. Powering on sets no bit here; DevicePower does that once at its
    // end.
    if (!on) mask &= ~row.maskBit;
  }
};

}  // namespace

void DevicePower(CPowerSupply& supply, const sDevicePowerBoard& board,
                 CDeviceDriverPeripheral* const (&devices)[6][5], uint32_t request, bool on,
                 uint32_t& poweredMask) {
  KTraceMarker(KTRACE_EVENT_PEMBERK_POWERON_START);
  CLogger::Log("%s: 0x:%x TS: %f \n", supply.NameGet(), request, Seconds());
  const unsigned long channel = request >> power_request::kChannelShift;
  const uint32_t bits = request & power_request::kRailBits;
  // The channel indexes `devices`, so it is bounded first. A channel out of range switches
  // nothing, but the wait and the closing trace marker still follow.
  if (channel < CPowerSupply::kPositions) {
    const sSwitch s{supply, devices, bits, on, board.photometerSupply, poweredMask};
    if ((bits & power_request::kSensor) != 0) {
      for (const sDevicePowerRow& row : board.sensorFirst)
        s.Device(channel, row, kPowerRailSensor, true);
    }
    // The photometer supply switches between the two groups of sensor rows, in the same order for
    // on and off.
    if ((bits & power_request::kPhotometer) != 0) Switch({board.photometerSupply}, on);
    if ((bits & power_request::kSensor) != 0) {
      for (const sDevicePowerRow& row : board.sensorThen)
        s.Device(channel, row, kPowerRailSensor, true);
    }
    if ((bits & power_request::kFocus) != 0) {
      for (const sDevicePowerRow& row : board.focus) s.Device(channel, row, kPowerRailFocus, true);
    }
    if ((bits & power_request::kThird) != 0) {
      for (const int third : board.thirdRailChannels) {
        if (third >= 0 && static_cast<unsigned long>(third) == channel) {
          // Calls Rail directly, so this rail prints no shutdown level and clears no mask bit.
          s.Rail(channel, kPowerRailProjector);
        }
      }
    }
  }
  // Skipped only when the rail bits equal kNoSettling exactly; otherwise 5 ms after on, 1 ms after
  // off.
  if (bits != power_request::kNoSettling) ISP_delay(0, on ? kOnSettleMs : kOffSettleMs);
  if (on) poweredMask |= request & 0xFFFF;
  KTraceMarker(KTRACE_EVENT_PEMBERK_POWERON_DONE);
}

void EnableRails(CPowerSupply& supply, bool on, unsigned long channel, uint32_t bits,
                 int photometerSupply) {
  for (const ePowerRail rail : {kPowerRailSensor, kPowerRailFocus, kPowerRailProjector}) {
    void* list = nullptr;
    // A rail's enum value is its bit number in the request. The supply is asked only for requested
    // rails, and a zero return means there is no list to switch.
    if ((bits & (1u << rail)) != 0 && supply.GetPowerRail(channel, rail, &list) != 0) {
      supply.ForceTurnOnPowerRail(on, static_cast<const sPowerRailDescr*>(list));
    }
  }
  if ((bits & power_request::kPhotometer) != 0) Switch({photometerSupply}, on);
}

// The first row for the channel decides: mode 0 sets 1950 mV, any other mode the row's own value.
// Returns 1 when a row matched, 0 when none did and nothing was set.
int AnalogTrimSet(const CObject& supply, unsigned long channel, int mode,
                  std::initializer_list<sAnalogTrim> trims) {
  for (const sAnalogTrim& trim : trims) {
    if (trim.channel != channel) continue;
    VoltageSet(supply, "MiscOutputSet", trim.gpio, mode == 0 ? 1950 : trim.millivolts);
    return 1;
  }
  CLogger::Log("%s: ch (%zu) not supported\n", supply.NameGet(), static_cast<size_t>(channel));
  return 0;
}

}  // namespace board_power
