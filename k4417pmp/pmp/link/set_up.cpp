#include "k4417pmp/pmp/link/set_up.h"

#include "k4417pmp/main/platform.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/wire/message.h"
#include "kernel/dev/fifo_unit.h"
#include "kernel/dev/report_fifo.h"
#include "kernel/endpoints/syslog.h"

namespace k4417pmp {
namespace {

using wire::SystemSubtype;
using wire::Type;

constinit bool services_started = false;

/// The report FIFO carries the traces with `DOCK` and the power reports with `TGPH`.
void StartReportFifo(const Platform& platform, const FeatureSwitches& switches) {
  if (switches.dock == 0 && switches.power_report == 0) return;
  if (platform.wrapper_interrupts.device == nullptr || platform.report_fifo.device == nullptr)
    return;
  PlatformState& state = State();
  if (state.MapWindow(platform.wrapper_interrupts) != MRL_ST_OK ||
      state.MapWindow(platform.report_fifo) != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Report FIFO not placed by the host\n");
    return;
  }
  auto* unit = static_cast<mrl_fifo_unit*>(platform.wrapper_interrupts.device);
  auto* fifo = static_cast<mrl_report_fifo*>(platform.report_fifo.device);
  if (unit->Control(MRL_DEV_INIT) != MRL_ST_OK || fifo->Control(MRL_DEV_INIT, unit) != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Report FIFO failed to start\n");
    return;
  }
  if (switches.dock != 0) TraceUseFifo(fifo);
}

void StartServices(const Platform& platform, const FeatureSwitches& switches) {
  const ManagerHooks& manager = platform.manager;
  if (platform.performance_manager != nullptr && manager.start_performance_manager != nullptr)
    static_cast<void>(manager.start_performance_manager(*platform.performance_manager));
  if (switches.dram_statistics != 0 && manager.start_dram_statistics != nullptr)
    static_cast<void>(manager.start_dram_statistics(platform.dram_statistics));
  if (platform.energy_hub != nullptr && EnergyHubBuildNodes() != MRL_ST_OK)
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Energy hub nodes not built\n");
  if (manager.fill_parameter_table != nullptr) manager.fill_parameter_table();
}

}  // namespace

std::optional<uint64_t> SetUp(uint64_t request) {
  PlatformState& state = State();
  const uint64_t answer =
      wire::Word(Type::kSystem, SystemSubtype::kSetUpDone,
                 state.platform()->energy_hub != nullptr ? EnergyHubPageNumber() : 0);
  if (services_started) return answer;
  const hal::BusAddress region(
      wire::message::kPayload.in(wire::message::kSubtype.with(request, 0u)));
  if (const MRL_status status = state.region().Register(region); status != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Shared region at 0x%llx refused: 0x%x\n",
               static_cast<unsigned long long>(region.value()), status);
    return std::nullopt;
  }
  services_started = true;
  StartReportFifo(*state.platform(), state.switches());
  StartServices(*state.platform(), state.switches());
  return answer;
}

}  // namespace k4417pmp
