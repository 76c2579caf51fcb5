// The boot context builds the environment and then has nothing more to do.
#include "vrn/marlo/startup.h"

#include "vrn/marlo/CPlatformEnvironment.h"
#include "vrn/marlo/port_config.h"
#include "vrn/os/os.h"

using vrn::marlo::kPortConfig;

int go_application() {
  static constinit bool start_flags[2] = {};
  os::Spawn("MAIN", kPortConfig.main_priority, kPortConfig.main_stack_size, target_task,
            start_flags);
  return 0;
}

void vrn::marlo::Main() {
  CPlatformEnvironment* const environment = CPlatformEnvironment::Create(
      {.page_wiring = kPortConfig.page_wiring, .mmu_logger = kPortConfig.mmu_logger});
  go_application();
  environment->Idle();
}
