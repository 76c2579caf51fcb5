#include "kernel/arch/platform_start.h"

#include "hal/cpu.h"
#include "kernel/arch/hibernate.h"
#include "kernel/arch/power.h"
#include "kernel/dev/platform.h"
#include "kernel/dev/wrapper_cpu.h"

namespace {

/// In the wrapper's window. The bit stays set after a hibernation until the firmware clears it.
constexpr uint32_t kPowerStatus = 0x58;
constexpr base::Bit kHasSlept{0};

}  // namespace

MRL_status _mrl_platform_start() {
  MRL_TRY(MRL_dev_control(&MRL_dev_platform, MRL_DEV_INIT));
  MRL_dev_obk.SetA(1);
  if (_mrl_arch_sleep_count() != 0) {
    MRL_dev_platform.registers().update32(kPowerStatus, kHasSlept, false);
    hal::DataBarrier();
  }
  return MRL_power_start();
}
