// The power-up sequence: runs on "background" whenever work arrives while the GPU is down. It
// writes again every register block that loses its contents while the GPU is off, re-enables
// the interrupts and arms the progress check.
//
// The images differ in two points: gpufw_a2 and gpufw_b2 write register group 4 always, the
// others under the configuration's option word; the guarded images first run the host's init
// sequence.
#include "gpufw/access.h"
#include "gpufw/irq/irq.h"
#include "gpufw/irq/power_up_groups.h"
#include "gpufw/link.h"
#include "gpufw/mmu.h"
#include "gpufw/power.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/variant.h"
#include "gpufw/wire/power_registers.h"
#include "gpufw/work.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/interrupt.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

/// No parameter buffer is bound on either side of any sub-queue.
constexpr uint32_t kNoBuffer = 127;
constexpr uint8_t kTrackingFirmwareSampler = 0x9;
constexpr uint8_t kOptionHardwareSampler = 0x4;

void ReloadSettings() {
  orvSettingsLoad(*orvHost.config, *orvHost.control);
  OrvDmRoutinesInit();
}

void MarkUp() {
  orvBackgroundPower = background_power::kUp;
  orvThreads.power.Post(power_event::Bit(power_event::kPowerUp));
  OrvQueuesResetAfterPowerUp();
  const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
  if (fault != nullptr && base::ReadOnce(fault->state) == wire::GfxFaultRecord::kHalted)
    orvRecoveryFlag = 1;
}

void UnbindBuffers() {
  for (auto& side : orvProcessor.state.bound) {
    for (uint32_t& buffer : side) buffer = kNoBuffer;
  }
}

void EnableInterrupts() {
  orvIrqPending = {};
  orvIrqRecoveryPending = {};
  Gpu().write64(wire::irq_regs::kEnable, orvInterruptEnableMask());
  MRL_interrupt_enable(kGpuLine);
  MRL_interrupt_enable(kAlarmLine);
}

void StartSampling() {
  const wire::GfxRootRecord& root = *orvHost.root;
  if (base::ReadOnce(root.sampling_enabled) == 0) return;
  OrvHALRegisterSetup();
  if ((base::ReadOnce(root.sampling_options) & kOptionHardwareSampler) == 0) {
    orvSamplingHwStart();
  } else if ((base::ReadOnce(root.tracking_flags) & kTrackingFirmwareSampler) != 0 &&
             !orvSampler.firmware_sampler) {
    orvSampler.firmware_sampler = true;
  }
}

void ArmProgressCheck() {
  kernel::InterruptsMasked masked;
  // A period of 0 would fire for ever: no check runs then.
  const base::Micros period = orvSettings.progress_interval;
  if (period.count() == 0) return;
  orvProgressTimer.armed = true;
  MRL_timer_call_every(&orvProgressTimer.call, period);
}

}  // namespace

void orvPowerUp() {
  if ((orvBackgroundPower & background_power::kUp) != 0) return;
  ReloadSettings();
  MarkUp();
  UnbindBuffers();
  if (kVariant.guarded) OrvAInitSequence();
  power_up::WriteGroups();
  EnableInterrupts();
  StartSampling();
  ArmProgressCheck();
  OrvDmMarkBusyIfWork();
}

}  // namespace gpufw
