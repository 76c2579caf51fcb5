// The image's entry after the kernel's bootstrap: the start-up, the hello, then every further step
// runs on the work loops, the power thread and the interrupt handlers.
#include "k4417pmp/main/board.h"
#include "k4417pmp/main/settings.h"
#include "k4417pmp/main/startup.h"
#include "k4417pmp/pmp/link/link.h"
#include "kernel/abort.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/syslog.h"
#include "kernel/patchbay.h"

namespace k4417pmp {

void RunImage(const Platform& platform) {
  // Read for the record; the board's battery-side channel list follows the board identifier.
  static_cast<void>(_mrl_patch_MRL_soc.Read());
  static_cast<void>(_mrl_patch_MRL_soc_revision.Read());
  static_cast<void>(setting::kEnergySource.Read());
  SelectBoard(setting::kBoard.Read());
  if (const MRL_status status = Startup(platform); status != MRL_ST_OK)
    MRL_abort("Start-up: 0x%x", status);
  LinkHelloAndWait();
  MRL_syslog_printf(MRL_SYSLOG_ERROR, "k4417pmp/main", __LINE__, "PMP started");
  MRL_thread_set_attribute(nullptr, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
  MRL_abort("Exit");
}

}  // namespace k4417pmp
