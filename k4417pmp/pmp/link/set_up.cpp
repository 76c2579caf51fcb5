/*
 * Registers the memory region that the host's request names, then starts the services that the
 * switches and the platform description call for. The SPMI controller and the report FIFO come
 * first, because later services use them. `services_started` makes this happen once: a repeated
 * request gets its answer without a restart, while a refused region leaves the flag clear for
 * another try. A service that fails is not reported to the host, whose answer stays the same.
 */
#include "k4417pmp/pmp/link/set_up.h"

#include "k4417pmp/main/platform.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/battery/battery.h"
#include "k4417pmp/pmp/battery/power_monitor.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/sampler/sampler.h"
#include "k4417pmp/pmp/telemetry/power_report.h"
#include "k4417pmp/pmp/telemetry/telemetry.h"
#include "k4417pmp/wire/message.h"
#include "kernel/dev/fifo_unit.h"
#include "kernel/dev/report_fifo.h"
#include "kernel/dev/spmi.h"
#include "kernel/endpoints/syslog.h"

namespace k4417pmp {
namespace {

using wire::SystemSubtype;
using wire::Type;

constinit bool services_started = false;

/// The PMU ADCs' controller: its initialisation attaches its event handler and enables its line.
void StartSpmi(const Platform& platform, const FeatureSwitches& switches) {
  if (!switches.uses_adcs()) return;
  // The alternative counts only when the platform names no first controller; it is no fallback for
  // one that fails to start.
  mrl_spmi_controller* spmi = platform.spmi != nullptr ? platform.spmi : platform.alternative_spmi;
  if (spmi == nullptr) return;
  if (const MRL_status status = spmi->Control(MRL_DEV_INIT); status != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "SPMI controller failed to start: 0x%x\n", status);
    return;
  }
  // Recorded only after a successful initialisation, as `StartServices` passes this controller on
  // to the sampler.
  State().SetSpmi(spmi);
}

/// A service that does not start is logged; the others go on.
void Check(MRL_status status, const char* service) {
  if (status != MRL_ST_OK) MRL_SYSLOG(MRL_SYSLOG_ERROR, "%s not started: 0x%x\n", service, status);
}

/// The report FIFO carries the traces with `DOCK` and the power reports with `TGPH`.
void StartReportFifo(const Platform& platform, const FeatureSwitches& switches) {
  // Either user is enough to start the FIFO.
  if (switches.dock == 0 && switches.power_report == 0) return;
  if (platform.wrapper_interrupts.device == nullptr || platform.report_fifo.device == nullptr)
    return;
  PlatformState& state = State();
  // Both windows must be mapped before the `Control` calls below touch the devices.
  if (state.MapWindow(platform.wrapper_interrupts) != MRL_ST_OK ||
      state.MapWindow(platform.report_fifo) != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Report FIFO not placed by the host\n");
    return;
  }
  auto* unit = static_cast<mrl_fifo_unit*>(platform.wrapper_interrupts.device);
  auto* fifo = static_cast<mrl_report_fifo*>(platform.report_fifo.device);
  // The unit goes first, because the FIFO's initialisation takes it as an argument. If the unit
  // fails, the FIFO is not tried.
  if (unit->Control(MRL_DEV_INIT) != MRL_ST_OK || fifo->Control(MRL_DEV_INIT, unit) != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Report FIFO failed to start\n");
    return;
  }
  // Announced only when both devices run; the traces move over to it only under their own switch.
  ReportFifoStarted(fifo);
  if (switches.dock != 0) TraceUseFifo(fifo);
}

void StartServices(const Platform& platform, const FeatureSwitches& switches) {
  const ManagerHooks& manager = platform.manager;
  // The manager's result is dropped, so its failure neither stops the services below nor reaches
  // the log here.
  if (platform.performance_manager != nullptr && manager.start_performance_manager != nullptr)
    static_cast<void>(manager.start_performance_manager(*platform.performance_manager));
  if (switches.dram_statistics != 0 && manager.start_dram_statistics != nullptr)
    manager.start_dram_statistics();
  if (switches.power_report != 0) Check(PowerReportCreate(switches.power_report), "Power report");
  if (switches.uses_adcs() && platform.telemetry != nullptr)
    Check(pmu_telemetry_setup(*platform.telemetry, switches.telemetry != 0), "PMU telemetry");
  if (switches.power_monitor != 0 && platform.power_monitor != nullptr)
    Check(PowerMonitorSetup(*platform.power_monitor), "Power monitor");
  // Relies on `StartSpmi` having run, since it takes the controller from the state.
  if (switches.sampler != 0)
    Check(sampler_setup(platform.sampler, platform.sampler_window, State().spmi()), "Sampler");
  if (switches.battery != 0 && platform.battery != nullptr)
    Check(BatterySetup(*platform.battery), "Battery reporting");
  // Follows the services above because building closes registration: `EnergyHubRegisterKind`
  // refuses a kind once the nodes exist.
  if (platform.energy_hub != nullptr) Check(EnergyHubBuildNodes(), "Energy hub");
  if (manager.fill_parameter_table != nullptr) manager.fill_parameter_table();
}

}  // namespace

SetUpAnswer SetUp(uint64_t request) {
  PlatformState& state = State();
  // Prepared before any service starts, which works because the hub's page dates from the start-up
  // and not from this set-up. Without a hub the page number is 0.
  const SetUpAnswer answer{
      .word = wire::Word(Type::kSystem, SystemSubtype::kSetUpDone,
                         state.platform()->energy_hub != nullptr ? EnergyHubPageNumber() : 0),
      .ready = true};
  if (services_started) return answer;
  // The subtype is cleared first so that none of its bits can end up in the region's address.
  const hal::BusAddress region(
      wire::message::kPayload.in(wire::message::kSubtype.with(request, 0u)));
  if (const MRL_status status = state.region().Register(region); status != MRL_ST_OK) {
    MRL_SYSLOG(MRL_SYSLOG_ERROR, "Shared region at 0x%llx refused: 0x%x\n",
               static_cast<unsigned long long>(region.value()), status);
    return {.word = wire::Word(Type::kSystem, SystemSubtype::kSetUpDone), .ready = false};
  }
  // Set before the services start, so even if some of them fail, a second request does not start
  // the others twice.
  services_started = true;
  StartSpmi(*state.platform(), state.switches());
  StartReportFifo(*state.platform(), state.switches());
  StartServices(*state.platform(), state.switches());
  return answer;
}

}  // namespace k4417pmp
