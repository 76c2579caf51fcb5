// "gfx_ints", the shared timer callback and the background thread: its event table, the kick that
// drains the host's four rings, and the decisions that let the GPU idle or power down.
#include "gpufw/link.h"

#include <atomic>
#include <iterator>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/mmu.h"
#include "gpufw/power.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/wire/messages.h"
#include "gpufw/work.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/thread.h"

namespace gpufw {

constinit ProgressTimer orvProgressTimer;

namespace {

using namespace background_event;

constexpr uint32_t kProgressTimerArgument = 0x40000000;

const wire::GfxFaultRecord* FaultRecord() {
  return HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
}

bool Halted() {
  const wire::GfxFaultRecord* fault = FaultRecord();
  return fault != nullptr && base::ReadOnce(fault->state) == wire::GfxFaultRecord::kHalted;
}

void PostPower(uint32_t event) { orvThreads.power.Post(power_event::Bit(event)); }

bool AnyQueuedWork() {
  return OrvDmHasQueuedWork(DataMaster::kVertex) || OrvDmHasQueuedWork(DataMaster::kPixel) ||
         OrvDmHasQueuedWork(DataMaster::kCompute);
}

void orvBackgroundReset(uint32_t, uint32_t* pending) {
  orvBackgroundPower = background_power::kDown;
  orvProgressTimerCancel();
  *pending = 0;
  orvThreads.background.Clear();
}

void orvPowerDownCheck(uint32_t, uint32_t*) {
  orvBackgroundPower = background_power::kDown;
  if (OrvWorkPending()) {
    orvThreads.background.Post(kAllKicks);
  } else {
    PostPower(power_event::kPowerDownNow);
  }
}

void orvQuiesce(uint32_t, uint32_t*) {
  const uint32_t state = orvBackgroundPower;
  if ((state & background_power::kUp) != 0) {
    orvBackgroundPower = state | background_power::kQuiescing;
    orvStopFlags[0].requested = true;
    if (OrvVertexWorkOutstanding()) {
      orvThreads.background.Post(kAllKicks);
    } else {
      orvStopFlags[1].requested = orvStopFlags[2].requested = true;
      OrvStopRequest(DataMaster::kPixel, 7);
    }
    OrvStopRequest(DataMaster::kVertex, 3);
    OrvStopRequest(DataMaster::kCompute, 7);
  } else if ((state & background_power::kDown) != 0) {
    orvBackgroundPower = background_power::kPowerDownRequested;
    PostPower(power_event::kPowerDownWhenIdle);
  } else if ((state & background_power::kPowerDownRequested) != 0) {
    PostPower(power_event::kPowerDownWhenIdle);
  }
}

void ProgressCheck(uint32_t, uint32_t*);

void Kick(uint32_t ring, uint32_t* pending) { orvKick(ring, pending); }

constexpr orvEventRow kBackgroundRows[] = {
    {kReset, orvBackgroundReset, 0},
    {kPowerDownCheck, orvPowerDownCheck, kPowerDownCheck},
    {kQuiesce, orvQuiesce, kQuiesce},
    {kProgressCheck, ProgressCheck, 0},
    {kKick1, Kick, 1},
    {kKick0, Kick, 0},
    {kKick2, Kick, 2},
};

void ServeMapRequests(uint32_t* pending) {
  orvServiceMapRing();
  *pending &= ~kMapRequests;
}

/// Step 4a: once vertex work has drained, the other two data masters are asked to stop; once all
/// have stopped, the power side may take the GPU down.
void QuiesceFollowUp() {
  if (!OrvVertexWorkOutstanding()) {
    for (const DataMaster dm : {DataMaster::kPixel, DataMaster::kCompute}) {
      StopFlags& flags = orvStopFlags[static_cast<uint32_t>(dm)];
      if (flags.requested) continue;
      flags.requested = true;
      OrvStopRequest(dm, 7);
    }
  } else {
    for (const uint32_t dm : {1u, 2u}) {
      if (!orvStopFlags[dm].requested) continue;
      orvStopFlags[dm].requested = false;
      if (!RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
    }
  }
  for (const StopFlags& flags : orvStopFlags) {
    if (!flags.requested || flags.outstanding) return;
  }
  if (AnyQueuedWork()) return;
  orvProgressTimerCancel();
  OrvPowerDownRetire();
  orvBackgroundPower = background_power::kPowerDownRequested;
  PostPower(power_event::kPowerDownWhenIdle);
}

void MarkGpuIdle() {
  auto* power = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  if (power == nullptr || power->gpu_idle != 0) return;
  const uint64_t now = orvNow().count();
  power->idle_since = now;
  power->busy_total = static_cast<uint32_t>(power->busy_total + (now - power->busy_since));
  power->gpu_idle = 1;
}

/// Step 4b: with nothing left to do the GPU is powered down at once or marked idle.
void IdleCheck() {
  if (AnyQueuedWork() || OrvWorkPending() || (orvThreads.background.Peek() & kBusy) != 0) return;
  const wire::GfxControlRecord& control = *orvHost.control;
  if (base::ReadOnce(control.immediate_power_down) != 0 &&
      base::ReadOnce(control.power_down_veto) == 0) {
    orvProgressTimerCancel();
    OrvPowerDownRetire();
    orvBackgroundPower = background_power::kDown;
    PostPower(power_event::kPowerDownNow);
    return;
  }
  MarkGpuIdle();
}

void AfterTable() {
  if (!orvPowerManagementEnabled() || Halted()) return;
  if ((orvBackgroundPower & background_power::kQuiescing) != 0) QuiesceFollowUp();
  if ((orvBackgroundPower & 0x16) == background_power::kUp) IdleCheck();
}

void ProgressCheck(uint32_t, uint32_t*) { orvProgressCheck(); }

}  // namespace

bool gpu_ints_message_handler(void*, wire::GfxMsg message) {
  namespace ints = wire::gfx_ints;
  switch (ints::kType.in(message)) {
    case ints::kKickType: {
      const uint32_t ring = ints::kKick.in(message);
      if (ring != 3) orvThreads.background.Post(uint32_t{1} << ring);
      break;
    }
    case ints::kMapRequests:
      orvThreads.background.Post(kMapRequests);
      break;
    case ints::kHaltRequest: {
      if (wire::kAddress.in(message) != wire::kAddress.in(orvHost.map_ring->halt_token)) break;
      auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
      if (fault != nullptr) base::WriteOnce(fault->halt_request, 1u);
      orvThreads.recovery.Post(recovery_event::kRequest);
      break;
    }
    default:
      MRL_abort("Unknown msg type!");
  }
  return true;
}

void orvTimerCallback(void* argument) {
  const auto value = reinterpret_cast<uintptr_t>(argument);
  switch (value) {
    case 0x40:
    case 0x80:
    case 0x100:
    case 0x200:
      orvThreads.power.Post(static_cast<uint32_t>(value));
      break;
    case kProgressTimerArgument:
      orvThreads.background.Post(kProgressCheck);
      break;
    default:
      break;
  }
}

void orvProgressTimerPrepare() {
  orvProgressTimer.call.callback = orvTimerCallback;
  orvProgressTimer.call.argument = reinterpret_cast<void*>(uintptr_t{kProgressTimerArgument});
  orvProgressTimer.armed = false;
}

void orvProgressTimerCancel() {
  orvProgressTimer.armed = false;
  MRL_timer_cancel(&orvProgressTimer.call);
}

void orvBackgroundLoop() {
  if (OrvWorkPending()) {
    OrvDmMarkBusyIfWork();
    orvServiceMapRing();
    orvThreads.background.Post(kAllKicks);
  } else {
    PostPower(power_event::kReportPoweredDown);
  }
  orvThreadLoop(orvThreads.background, kBackgroundRows, ServeMapRequests, AfterTable);
}

}  // namespace gpufw
