// The register side of power management: the performance-state change through the Harrow
// power controller, with the energy counters taken around every change, and the report that
// the GPU is off.
#pragma once

#include <atomic>
#include <cstdint>

namespace gpufw {

/// Wait modes of a performance-state change.
enum class PerfWait : uint32_t { kBefore = 0, kAfter = 1, kBoth = 2 };

/// Counters taken around every change; the utilisation floor turns them into a frequency.
struct EnergyCounters {
  uint64_t reference_base = 0, reference_delta = 0;
  uint64_t cycles_base = 0, cycles_delta = 0;
  uint32_t residency_base = 0;
  std::atomic<uint32_t> residency[16] = {};
};
extern constinit EnergyCounters orvEnergy;

/// New baselines of the reference, cycle and residency counters.
void orvEnergyBaselinesTake();

void orvPowerSetPerfState(uint32_t state, PerfWait wait, uint32_t timeout_us);
/// The locked change of the tick, dithering and power-up paths.
void orvPowerChangePerfState(uint32_t state);
/// The GPU has been powered down.
void orvPowerReportOff();
/// Drops a sleep handshake that nobody took, so that a later sleep waits for its own report.
void orvPowerSleepHandshakeReset();
void orvPowerHandshakesInit();
/// The kernel's side of the handshakes: waits for the GPU's report, lets the power thread on.
void orvPowerSleepHandshakeWait();
/// Lets a sleep that waits for the GPU's report go on without one (the recovery's power-down).
void orvPowerSleepHandshakeSignal();
void orvPowerWakeHandshake();
/// Adds the counters' deltas since the baselines to the current state and takes new ones.
void orvEnergyAccumulate();

/// Reads the state in force from the power controller and takes its frequency; answers it.
uint32_t orvStateInForce();

}  // namespace gpufw
