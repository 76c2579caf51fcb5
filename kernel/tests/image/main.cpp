// The kernel's test image: it starts as a real image does, then serves commands on endpoint 6. The
// initial power hold stays taken until the host releases it.
#include <iterator>

#include "kernel/abort.h"
#include "kernel/arch/platform_start.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/management.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"
#include "kernel/tests/image/commands.h"

namespace ktest {
namespace {

constexpr unsigned kMainPriority = 15;

/// In the order of `wire::Group`.
constexpr const CommandGroup* kGroups[] = {&kArchCommands, &kCoreCommands, &kEndpointCommands,
                                           &kDeviceCommands};

void Require(MRL_status status, const char* step) {
  if (MRL_ST_IS_ERROR(status)) MRL_abort("%s: %x", step, status);
}

void Start() {
  if (kernel::kImageConfig.endpoints.crashlog._mrl_crashlog_is_local)
    Require(MRL_crashlog_init(), "crash log");
  Require(_mrl_platform_start(), "platform");
  Require(_mrl_mbi_log_create(), "message log");
  _mrl_scheduler_init_quantum(MRL_SCHEDULER_SKIP_STATIC_THREADS, kernel::kImageConfig.quantum);
  for (const CommandGroup* group : kGroups) {
    if (group->start != nullptr) group->start();
  }

  MRL_enable_interrupts();
  if (MRL_thread_create("main", nullptr, nullptr, nullptr, 0, kMainPriority) == nullptr)
    MRL_abort("no main thread");
  MRL_mgmt_wait_for_services();
}

uint64_t Run(uint64_t word) {
  const uint64_t group = wire::kGroup.in(word);
  if (group >= std::size(kGroups) || kGroups[group]->run == nullptr)
    MRL_abort("no group %u", static_cast<unsigned>(group));
  return kGroups[group]->run(wire::kCommand.as<uint8_t>(word), wire::kArgument.in(word));
}

}  // namespace

void Main() {
  Start();
  for (;;) {
    uint64_t word;
    Require(MRL_mbi_endpoint_receive_msg(wire::kCommandEndpoint, &word, MRL_WAIT_FOREVER),
            "receive");
    Require(MRL_mbi_endpoint_send_msg(wire::kCommandEndpoint, Run(word), MRL_WAIT_FOREVER), "send");
  }
}

}  // namespace ktest
