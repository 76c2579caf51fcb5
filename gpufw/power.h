// The power and health side's face to the host link: interrupt lines, power-up, the power and
// interrupt threads' tables and the fault handler.
#pragma once

#include <cstdint>
#include <span>

#include "gpufw/events.h"

namespace gpufw {

/// Start-up step 18.
void orvInterruptLinesSetup();
/// Powers the GPU up; returns at once when it is up.
void orvPowerUp();
/// Both power-management enable flags of the configuration are set.
bool orvPowerManagementEnabled();
/// The host's duty-cycle off time, µs, taken by the periodic check from the control record.
void orvPowerDutyOffSet(uint32_t off_us);

/// Rows 1 to 14 of "kvr_power" (row 0 is `orvPowerReset`), and the interrupt thread's rows.
std::span<const orvEventRow> orvPowerRows();
std::span<const orvEventRow> orvInterruptRows();

/// Reads the GPU's interrupt status for the recovery thread.
void orvRecoveryStatusRead();
/// The fault handler.
void OrvFaultHandle();
/// The recovery's power-down: performance state 0 within 1000 µs, the time of the state left
/// credited to it.
void orvPowerDownForRecovery();
/// The background thread's progress check, posted by the progress-check timer.
void orvProgressCheck();
void gpu_check_progress();

/// The power thread's four timers; row 0 cancels them.
void orvPowerTimersCancel();
/// Registers the sleep and wake callbacks with the kernel's power thread.
void orvPowerCallbacksRegister();
/// The kernel's platform hook: 2 after a context-saving sleep lets the GPU's domain go lowest
/// again, 0 holds it above.
void MRL_platform_set_minimum_power_state(uint32_t state);

}  // namespace gpufw

namespace gpufw {

/// Window 0's two event counters, as the power reset last read them.
struct PowerCounterCopies {
  uint64_t current = 0;
  uint64_t previous = 0;
};
extern constinit PowerCounterCopies orvPowerCounters;

/// Reads both power-controller counters, as consistent pairs, into `orvPowerCounters`.
void orvCounterSnapshot();

/// Row 0 of "kvr_power" (mask 0x400): re-reads the counters, cancels the timers, drops every
/// pending power event.
void orvPowerReset(uint32_t argument, uint32_t* pending);

}  // namespace gpufw

namespace gpufw {

/// Events of "kvr_power" that the power-up and the alarm line post.
namespace power_event {
inline constexpr uint32_t kPowerUp = 1, kThermalControllerOn = 11, kRandomState = 14;
}

/// Groups of the power-up sequence that the power side calls again.
void orvArbitrationSetup();
/// Programs the arbitration registers from the host's level and weight words, once asked.
void orvArbitrationHostWeights();
void orvPowerControllerInit();
void orvHarrowSetup();
void orvApplyLaneOverrides();

}  // namespace gpufw

namespace gpufw::wire {
struct GpuPowerRecord;
}

namespace gpufw {

/// The host's power record, or null before the init data names a mapped one.
wire::GpuPowerRecord* orvPowerRecord();

}  // namespace gpufw
