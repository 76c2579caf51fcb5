// "kvr_power": the only thread that makes power decisions. Others post event bits; its rows run
// the events in the table's order, the reset first.
#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/irq/irq.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/power/power_state.h"
#include "gpufw/power/power_timers.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"
#include "kernel/arch/power.h"
#include "kernel/core/thread.h"

namespace gpufw {
namespace {

constexpr uint32_t kTraceEnter = 523, kTraceExit = 524, kTraceHoldCancelled = 516;
constexpr uint32_t kRandomStateTimeoutUs = 250;

// The settings come first because the tests below read them. Without power management not even the
// timers are prepared; without gating the sleep callbacks, the handshakes and the power controller
// are left alone.
void Initialise(wire::GpuPowerRecord& power) {
  orvPowerSettingsLoad(*orvHost.config);
  if (!orvPower.enabled) return;
  orvPowerTimersPrepare();
  if (!orvPower.gating) return;
  if (power.power_management != 0) orvCounterSnapshot();
  orvPowerCallbacksRegister();
  orvPowerHandshakesInit();
  orvHarrowSetup();
  orvPowerControllerInit();
}

void ReportPoweredDown(wire::GpuPowerRecord& power) {
  power.state = power_state::kDown;
  orvPowerReportOff();
}

// In the deferred state the GPU is already off and the off-delay timer runs, so there is nothing
// to do. Clearing duty_requested lets the next orvLimitApply ask again. Only a duty-cycle request
// powers down right here; otherwise the background thread is asked to check.
void PowerDownWhenIdle(wire::GpuPowerRecord& power) {
  if (power.state == power_state::kDeferred) return;
  power.duty_requested = 0;
  if (power.state == power_state::kDutyRequested) {
    orvPowerDown(power, false);
  } else {
    orvThreads.background.Post(background_event::kPowerDownCheck);
  }
}

// Ends the low part of a dithered period. The selector moves to the high state even when that
// state is already in force, so that a later orvSelectedStateApply keeps it.
void DitherSwitch(wire::GpuPowerRecord& power) {
  if (!orvPowerTimerTake(PowerTimer::kDither)) return;
  power.last_switch = orvNow().count();
  power.selector = 1;
  if (power.high_state != power.current_state) {
    // Credited before the change, because the time so far belongs to the state that is about to be
    // left.
    orvResidencyCredit(power);
    orvPowerChangePerfState(power.high_state);
  }
  power.state = power_state::kRunning;
}

void HoldRelease() {
  if (!orvPowerTimerTake(PowerTimer::kHoldRelease)) return;
  _mrl_power_hold_update(false);
}

void LoadCoefficients(wire::GpuPowerRecord& power) {
  if (power.second_coefficients == 0 || !orvPower.enabled) return;
  // The record keeps a copy of the coefficients that are written to the controller's registers,
  // which lie 4 bytes apart.
  for (uint32_t i = 0; i < wire::GpuPowerRecord::kHarrowWords; ++i)
    power.harrow_words[i] = orvHost.control->controller_coefficients[i];
  const Registers window = Window(wire::Window::kPower);
  for (uint32_t i = 0; i < wire::GpuPowerRecord::kHarrowWords; ++i)
    window.write32(wire::power_controller_regs::kHarrowWords + 4 * i, power.harrow_words[i]);
}

void RandomState() {
  const uint64_t v = Gpu().ReadSplit64(wire::regs::kCycleCounterLow, wire::regs::kCycleCounterHigh);
  // Folds higher counter bits into the low ones. The remainder plus 1 lies between 1 and the
  // number of states, so state 0, which is off, is not chosen: with 6 states, x = 20 gives 2 + 1 =
  // 3.
  const uint64_t x = v ^ (v >> 8);
  orvPowerSetPerfState(static_cast<uint32_t>(x % orvPower.states) + 1, PerfWait::kBoth,
                       kRandomStateTimeoutUs);
}

void Trace(uint32_t code, uint32_t event, const wire::GpuPowerRecord& power) {
  if (TraceOn(thermal::kTracePowerClass))
    gpu_trace(code, event, power.mode, power.state, power.limit);
}

// The one handler for every row but the reset. Without a power record each event is dropped, the
// initialise event included, so no settings are loaded then.
void orvPowerEvent(uint32_t event, uint32_t*) {
  wire::GpuPowerRecord* record = orvPowerRecord();
  if (record == nullptr) return;
  wire::GpuPowerRecord& power = *record;
  Trace(kTraceEnter, event, power);
  switch (event) {
    case power_event::kInitialise:
      Initialise(power);
      break;
    case power_event::kPowerUp:
      orvPowerHandlePowerUp(power);
      break;
    case power_event::kPowerDownNow:
      // A pending duty request is left to the idle event, which powers down with the off delay; a
      // GPU that is already down needs nothing.
      if (power.state != power_state::kDutyRequested && power.state != power_state::kDown)
        orvPowerDown(power, true);
      break;
    case power_event::kPowerDownWhenIdle:
      PowerDownWhenIdle(power);
      break;
    case power_event::kReportPoweredDown:
      ReportPoweredDown(power);
      break;
    case power_event::kCancelHoldRelease:
      // The test keeps the trace to cancellations that really stopped a pending release.
      if (orvPowerTimerArmed(PowerTimer::kHoldRelease)) {
        orvPowerTimerCancel(PowerTimer::kHoldRelease);
        if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceHoldCancelled, 0);
      }
      break;
    case power_event::kTick:
      orvPowerTick(power);
      break;
    case power_event::kOffDelay:
      // The GPU went off when the delay began; its expiry only asks the background thread for the
      // check.
      if (orvPowerTimerTake(PowerTimer::kOffDelay))
        orvThreads.background.Post(background_event::kPowerDownCheck);
      break;
    case power_event::kDither:
      DitherSwitch(power);
      break;
    case power_event::kHoldRelease:
      HoldRelease();
      break;
    case power_event::kThermalControllerOn:
      power.thermal_controller_active = 1;
      break;
    case power_event::kHost12:
      LoadCoefficients(power);
      break;
    case power_event::kHost13:
      power.host_flag = 1;
      break;
    case power_event::kRandomState:
      RandomState();
      break;
    default:
      break;
  }
  Trace(kTraceExit, event, power);
}

// The event number is also the handler's argument, so one function can serve all these rows.
constexpr orvEventRow Row(uint32_t event) {
  return {power_event::Bit(event), orvPowerEvent, event};
}

// The order decides what happens when several bits are pending. A hold release runs before its
// cancellation, which then finds the timer no longer armed, and a dither switch comes before the
// tick that starts the next period.
constexpr orvEventRow kPowerRows[] = {
    {power_event::Bit(power_event::kReset), orvPowerReset, 0},
    Row(power_event::kInitialise),
    Row(power_event::kPowerUp),
    Row(power_event::kPowerDownWhenIdle),
    Row(power_event::kPowerDownNow),
    Row(power_event::kOffDelay),
    Row(power_event::kReportPoweredDown),
    Row(power_event::kHoldRelease),
    Row(power_event::kCancelHoldRelease),
    Row(power_event::kDither),
    Row(power_event::kThermalControllerOn),
    Row(power_event::kTick),
    Row(power_event::kHost12),
    Row(power_event::kHost13),
    Row(power_event::kRandomState),
};

}  // namespace

std::span<const orvEventRow> orvPowerRows() { return kPowerRows; }

void orvPowerThread(void*) { orvThreadLoop(orvThreads.power, orvPowerRows()); }

}  // namespace gpufw
