// The tunable manager's performance monitor: a task "PerfMonitor" that reads the sensor-interface
// queue and DMA stall counters once a period until it is told to stop. Host property 3840 starts
// it (argument = counter selector | period << 16), 3841 stops it. No generation overrides the
// counter operations, so the monitor only logs.
#include <algorithm>

#include "q6isp/common/misc/TunableManager.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/misc/TunableManager";

constexpr char kTaskName[] = "PerfMonitor";
constexpr int kTaskPriority = 64;
constexpr size_t kTaskStack = 1024;

}  // namespace

void TunableManager::Spawn(uint32_t argument) {
  monitorSelector = argument & 0xFF;
  // A period of 0 would make each delay a bare yield, and the monitor, more urgent than the
  // filters, would spin and starve them: at least one tick.
  monitorPeriod = std::max<uint32_t>(argument >> 16, 1);
  if (monitorTask != 0) {
    VRN_ERROR("trying to spawn a perf monitor task where there is one alrea!!.");
    return;
  }
  EnablePerfMonitorCounters(monitorSelector);
  if (CTaskPool::instance == nullptr) return;
  monitorTask = CTaskPool::instance->Spawn(kTaskName, kTaskPriority, kTaskStack, PerfMonitorEntry,
                                           this, false);
}

void TunableManager::Abort() {
  if (monitorTask != 0) monitorAbort = 1;
}

void TunableManager::PerfMonitorEntry() {
  static_cast<TunableManager*>(CTaskPool::instance->InqTaskArg())->PerfMonitorTask();
}

void TunableManager::PerfMonitorTask() {
  while (monitorAbort == 0) {
    ReadSifQStat(monitorSelector);
    ReadDmaStallCnt();
    KS_delay(SELFTASK, static_cast<TICKS>(monitorPeriod));
  }
  monitorAbort = 0;
  monitorTask = 0;
  DisablePerfMonitorCounters(monitorSelector);
  CTaskPool::instance->Terminate(0);
}
