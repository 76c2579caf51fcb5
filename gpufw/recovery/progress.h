// The periodic check of the background thread: its host settings, the watch on hung work, the
// compute watchdog and the arbitration test modes. Every task runs when the check counter is a
// multiple of its period; a period of 0 turns the task off.
#pragma once

#include <cstdint>

namespace gpufw::progress {

/// What the check copies from the control record at its start.
struct CheckSettings {
  uint32_t compute_command_period = 0;
  uint32_t data_master_commands = 0;  ///< Bit n: stop lists for data master n.
  uint32_t data_master_command_period = 0;
  uint32_t toggle_period = 0;
  uint32_t pattern = 0;
  uint32_t pattern_period = 0;
  uint32_t arbitration_test = 0;
  uint32_t arbitration_test_value = 0;
  uint32_t pipe_trace = 0;
  uint16_t time_slices[3] = {};  ///< Control bytes 0x54, 0x56, 0x58.
};

/// True when `period` is not 0 and divides `count`.
constexpr bool Due(uint32_t count, uint32_t period) { return period != 0 && count % period == 0; }

/// Decides for each busy ordering class whether its work still moves; wakes the recovery
/// thread when a verdict was reported.
void OrvAcceleratorCheckGPUProgress();

/// Preempts compute work that stayed current for ten checks.
void ComputeWatchdog();

/// The arbitration test operations of steps 7 to 11.
void ArbitrationToggle(const CheckSettings& settings, uint32_t mode);
/// Toggles the compute arbitration mode by the inverse of the compute state record's flag.
void ComputeModeToggle(const CheckSettings& settings);
/// One unit chosen by the cycle counter takes a random weight pattern.
void RandomWeights(uint64_t cycles);
void ArbitrationTestModes(const CheckSettings& settings, uint32_t count);
void WeightsRoute();

/// Step 16: each pipe's service and debug registers into the firmware log.
void UscPipeDump();

}  // namespace gpufw::progress
