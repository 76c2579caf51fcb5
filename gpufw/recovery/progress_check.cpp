// `gpu_check_progress`, the periodic check on the background thread while the GPU is up: it
// refreshes the host's tuning words, runs the utilisation, time-slice and arbitration
// housekeeping, watches compute work and the progress of every busy ordering class, drives the
// arbitration test modes and, on the host's request, dumps the pipes' state into the log.
#include <algorithm>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/power.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/queues/queues.h"
#include "gpufw/queues/tracking.h"
#include "gpufw/recovery/progress.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/registers.h"
#include "gpufw/wire/work_layout.h"
#include "gpufw/work.h"
#include "hal/cpu.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace progress {
namespace {

constexpr uint32_t kTraceCheckEnter = 261, kTraceCheckExit = 262, kTraceBackgroundClass = 0;
constexpr uint32_t kTracePipeClass = 7;
constexpr uint32_t kContextMaintenance = 0x1F7377;
/// The trace-flag words that double as the check's settings.
constexpr uint32_t kDataMasterCommands = 1, kTogglePeriod = 2, kPattern = 3, kPatternPeriod = 4;
/// Sub-queues that a data-master stop list names: vertex has two.
constexpr uint32_t kStopMasks[3] = {0x3, 0x7, 0x7};
// kApply and kMode are register offsets; the bits written to kApply come from the field
// wire::regs::kApply.
constexpr uint64_t kApply = wire::regs::kArbitrationApply, kMode = wire::regs::kArbitrationModes;
namespace usc_regs = wire::usc_regs;
namespace work_counters = wire::work_counters;

/// A 64-bit register, as the log's `%llx` takes it.
unsigned long long Read(const Registers& gpu, uint64_t offset) { return gpu.read64(offset); }

// State that lasts from one check to the next. The count is raised before use, so the first check
// is number 1 and a task with period 4 first runs on check 4, then on 8.
struct Check {
  uint32_t count = 0;
  CheckSettings settings;
};
constinit Check check;

/// Step 1: the host's words, copied at the start of every check.
void SettingsCopy() {
  // Run and its helpers mostly work from this copy, so a host write in the middle of a check takes
  // effect at the next one. A value changed only in the copy is overwritten here.
  const wire::GfxControlRecord& control = *orvHost.control;
  std::ranges::copy(control.trace_enable, orvSettings.trace_enable);
  CheckSettings& s = check.settings;
  s.compute_command_period = control.compute_command_period;
  orvPowerDutyOffSet(control.duty_off_us);
  s.data_master_commands = control.trace_enable[kDataMasterCommands];
  s.data_master_command_period = control.data_master_command_period;
  s.toggle_period = control.trace_enable[kTogglePeriod];
  s.pattern = control.trace_enable[kPattern];
  s.pattern_period = control.trace_enable[kPatternPeriod];
  s.arbitration_test = control.arbitration_test;
  s.arbitration_test_value = control.arbitration_test_value;
  s.pipe_trace = control.pipe_trace;
  s.time_slices[0] = control.time_slice;
  s.time_slices[1] = control.time_slices[0];
  s.time_slices[2] = control.time_slices[1];
}

bool PowerManaged() { return orvPowerManagementEnabled(); }

/// Step 4.2: the time-slice check of the pixel, vertex and compute data masters.
void TimeSlices() {
  // Either flag is enough to skip the time-slice check for all three data masters.
  if ((orvBackgroundPower &
       (background_power::kQuiescing | background_power::kPowerDownRequested)) != 0)
    return;
  for (const uint32_t dm : {1u, 0u, 2u}) {
    if (const DmState state = DmState::Of(dm)) tracking::track_tick(state);
  }
}

// Either stall word is enough. MainTasks uses this to keep the compute watchdog running even while
// the GPU is quiescing or a power-down is requested.
bool VertexWaitsForMemory() {
  const DmState vertex = DmState::Of(0);
  return vertex && (base::ReadOnce(vertex.Word(wire::kVertexStallWords[0])) != 0 ||
                    base::ReadOnce(vertex.Word(wire::kVertexStallWords[1])) != 0);
}

/// Step 4.
void MainTasks() {
  const wire::GfxConfigRecord& config = *orvHost.config;
  // This sample follows check_period; Run has a second one with its own period for when power
  // management is enabled.
  if (orvHost.config->power_management[0] == 0) OrvUtilisationSample();
  if (config.time_slicing != 0) TimeSlices();
  // Any arbitration test mode holds this update back, including mode 3, which ArbitrationTestWord
  // sets once its word is written.
  if (check.settings.arbitration_test == 0) OrvArbUpdate(false);
  // The watchdog rests while the host has stop lists requested through these bits.
  if (check.settings.data_master_commands == 0) {
    const bool quiet = (orvBackgroundPower & (background_power::kQuiescing |
                                              background_power::kPowerDownRequested)) == 0;
    if (OrvCanSubmit() && (quiet || VertexWaitsForMemory())) ComputeWatchdog();
  }
  if (config.progress_checking != 0) OrvAcceleratorCheckGPUProgress();
}

/// Step 5: a stop list for each data master whose bit the host set.
void DataMasterCommands() {
  // With data_master_commands 5, bits 0 and 2 are set: vertex gets a stop list for mask 0x3 and
  // compute one for 0x7, while pixel is passed over.
  for (uint32_t dm = 0; dm < 3; ++dm) {
    if ((check.settings.data_master_commands >> dm & 1) != 0)
      OrvFwQueueCommand(dm, 0, kStopMasks[dm]);
  }
}

/// Step 6.
void ContextMaintenance() {
  kernel::LockGuard hold(orvLocks.interrupt);
  const Registers gpu = Gpu();
  gpu.write64(wire::regs::kContextCommand, kContextMaintenance);
  // The command is complete when the busy bit drops. The wait runs under the interrupt lock, so a
  // pending recovery must end it; otherwise a unit that stays busy would hold the lock for good.
  while (wire::regs::kContextBusy.in(gpu.read64(wire::regs::kContextStatus))) {
    if (RecoveryPending()) break;
    hal::relax();
  }
}

/// Step 11.
void ArbitrationTestWord(uint32_t count) {
  wire::GfxControlRecord& control = *orvHost.control;
  const CheckSettings& s = check.settings;
  if (s.arbitration_test == 2) {
    Gpu().write64(kMode, s.arbitration_test_value);
    check.settings.arbitration_test = 3;
    // Mode 2 is done once. The host's record must move to 3 as well as the copy, because
    // SettingsCopy would bring the 2 back at the next check and the register would be written
    // again.
    control.arbitration_test = 3;
  } else if (s.arbitration_test == 1 && Due(count, s.arbitration_test_value)) {
    const uint64_t cycles =
        Gpu().ReadSplit64(wire::regs::kCycleCounterLow, wire::regs::kCycleCounterHigh);
    WeightsRoute();
    // Bit 0 of the test mode turns off the random weights alone; the routing above still runs.
    if ((orvHost.config->arbitration_test_mode & 1) == 0) RandomWeights(cycles);
  }
}

void PipeTrace() {
  const Registers gpu = Gpu();
  gpu_trace(1792, static_cast<uint32_t>(gpu.read64(work_counters::kPixel)));
  gpu_trace(1793, static_cast<uint32_t>(gpu.read64(work_counters::kVertex)));
  for (uint32_t queue = 0; queue < 3; ++queue)
    gpu_trace(1794, static_cast<uint32_t>(gpu.read64(work_counters::kComputeTraced[queue])), queue);
}

// Runs the tasks in a fixed order against one count, so tasks whose periods coincide share a
// check: periods 2 and 3 meet on check 6. Tasks without Due run on every check while their setting
// is on.
void Run(uint32_t count) {
  const wire::GfxConfigRecord& config = *orvHost.config;
  const CheckSettings& s = check.settings;
  if (Due(count, s.compute_command_period)) (void)OrvFwQueueComputeCommand(0x7);
  if (PowerManaged() && Due(count, config.utilisation_period)) OrvUtilisationSample();
  if (Due(count, config.check_period)) MainTasks();
  // The period alone is not enough: with no data master bit set there is no list to queue.
  if (s.data_master_commands != 0 && Due(count, s.data_master_command_period)) DataMasterCommands();
  if (Due(count, config.context_command_period)) ContextMaintenance();
  if (Due(count, s.toggle_period)) ComputeModeToggle(s);
  ArbitrationTestModes(s, count);
  wire::GfxControlRecord& control = *orvHost.control;
  // The request is not cleared here, so the weights are applied again at each check while the host
  // leaves it at 1. The apply bits are set only after the host's weights are taken.
  if (control.custom_arbitration == 1) {
    orvArbitrationHostWeights();
    Gpu().set64(kApply, wire::regs::kApply.mask());
  }
  if (Due(count, config.weight_routing_period)) WeightsRoute();
  ArbitrationTestWord(count);
  if (s.pipe_trace != 0 && TraceOn(kTracePipeClass)) PipeTrace();
  if (control.lane_overrides != 0) orvApplyLaneOverrides();
  // Only an event is posted; the work itself is left to the power thread.
  if (Due(count, config.random_state_period))
    orvThreads.power.Post(power_event::Bit(power_event::kRandomState));
}

}  // namespace

void UscPipeDump() {
  // Both locks are held for the whole dump, because the values read depend on the pipe selected
  // just before.
  kernel::LockGuard interrupts(orvLocks.interrupt);
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  const Registers gpu = Gpu();
  const uint32_t pipes = orvHost.config->usc_pipes;
  for (uint32_t pipe = 0; pipe < pipes; ++pipe) {
    orvLog("===================================");
    orvLog("   USC Pipe %u State Overview", pipe);
    orvLog("===================================");
    gpu.write64(usc_regs::kServeSelect, pipe);
    orvLog("KVR_CR_USC_VDM_SERV: 0x%llx", Read(gpu, usc_regs::kServe[0]));
    orvLog("KVR_CR_USC_PDM_SERV: 0x%llx", Read(gpu, usc_regs::kServe[1]));
    orvLog("KVR_CR_USC_CDM_SERV: 0x%llx", Read(gpu, usc_regs::kServe[2]));
    // The debug registers have their own select, so the pipe must be written a second time before
    // they are read.
    gpu.write64(usc_regs::kDebugSelect, pipe);
    orvLog("KVR_CR_USC_VDM_DEBUG_STATUS: 0x%llx", Read(gpu, usc_regs::kDebugStatus[0]));
    orvLog("KVR_CR_USC_PDM_DEBUG_STATUS: 0x%llx", Read(gpu, usc_regs::kDebugStatus[1]));
    orvLog("KVR_CR_USC_CDM_DEBUG_STATUS: 0x%llx", Read(gpu, usc_regs::kDebugStatus[2]));
  }
}

}  // namespace progress

void gpu_check_progress() {
  using namespace progress;
  // Leaving before the count is raised means that periods measure checks actually run, not time
  // spent powered down or disabled.
  if ((orvBackgroundPower & background_power::kUp) == 0 || orvHost.config->check_enabled == 0)
    return;
  const uint32_t count = ++check.count;
  if (TraceOn(kTraceBackgroundClass)) gpu_trace(kTraceCheckEnter, count);
  SettingsCopy();
  Run(count);
  if (TraceOn(kTraceBackgroundClass)) gpu_trace(kTraceCheckExit, count);
  // The request is read straight from the control record, after the periodic tasks, and cleared
  // once the dump is finished, so it is not repeated at the next check.
  if (orvHost.control->pipe_dump != 0) {
    UscPipeDump();
    orvHost.control->pipe_dump = 0;
  }
}

void orvProgressCheck() { gpu_check_progress(); }

}  // namespace gpufw
