// The books of DRAM access. Natively and in the emulator the image has no separate DRAM segment, so
// mapping it only keeps the state that the rules below check.
#include "zizov/SPU/app/DRAMAccess.h"

#include "kernel/abort.h"
#include "kernel/core/lock.h"
#include "zizov/SPU/board/wake_controls.h"
#include "zizov/SPU/service/log.h"

namespace spu::dram {
namespace {

constexpr uint32_t kHeldForHost = 1u << 0;

constinit mrl_lock access_lock{};
constinit uint32_t references = 0;
constinit bool mapped = false;
constinit mrl_lock watchdog_lock{};
constinit uint32_t watchdog_off = 0;
constinit bool host_up = false;

void Map(bool on) {
  if (on == mapped) MRL_abort("[%s:%d]%s<%p> %#lx", "DRAMAccess", 164, " assert: ", nullptr, 0ul);
  mapped = on;
}

void SetWatchdog(bool on, int line) {
  const MRL_status status =
      MRL_dev_control(&wake_control::Gate(wake_control::kDram), MRL_WAKE_SET_WATCHDOG, on);
  if (MRL_ST_IS_ERROR(status)) SPU_assert_failed("DRAMAccess", line, status);
}

void WatchdogOff() {
  kernel::LockGuard guard(watchdog_lock);
  SPU_ASSERT((watchdog_off & kHeldForHost) == 0);
  if (watchdog_off == 0) SetWatchdog(false, 106);
  watchdog_off |= kHeldForHost;
}

void WatchdogOn() {
  kernel::LockGuard guard(watchdog_lock);
  if ((watchdog_off & kHeldForHost) == 0) SPU_assert_failed("DRAMAccess", 92, watchdog_off);
  watchdog_off &= ~kHeldForHost;
  if (watchdog_off == 0) SetWatchdog(true, 98);
}

}  // namespace

void TakeReference() {
  kernel::LockGuard guard(access_lock);
  if (references++ == 0) Map(true);
}

void DropReference() {
  kernel::LockGuard guard(access_lock);
  if (references == 0) MRL_abort("unbalanced refcount");
  if (--references == 0) Map(false);
}

void HostPowerHook(void*, kernel::PowerState, kernel::PowerState to) {
  const bool up = to == kernel::PowerState::kRunning;
  if (up == host_up) return;
  host_up = up;
  if (up) {
    TakeReference();
    if ((watchdog_off & kHeldForHost) == 0) WatchdogOff();
  } else {
    DropReference();
    if ((watchdog_off & kHeldForHost) != 0) WatchdogOn();
  }
}

}  // namespace spu::dram
