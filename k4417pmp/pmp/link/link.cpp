// The endpoint's handler runs in the mailbox interrupt: it queues the performance manager's words
// and wakes the dispatcher for all others, which stay in the endpoint's queue until the dispatcher
// on the endpoint work loop takes them, one at a time, and answers each.
#include "k4417pmp/pmp/link/link.h"

#include <atomic>

#include "k4417pmp/main/param_provider.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/battery/battery.h"
#include "k4417pmp/pmp/battery/power_monitor.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/link/set_up.h"
#include "k4417pmp/pmp/sampler/sampler.h"
#include "k4417pmp/pmp/telemetry/telemetry.h"
#include "k4417pmp/wire/message.h"
#include "kernel/arch/power.h"
#include "kernel/core/thread.h"
#include "kernel/core/workloop.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/endpoints/syslog.h"

namespace k4417pmp {
namespace {

using wire::SystemSubtype;
using wire::Type;

/// Marks the dispatcher pending for every word that it must answer.
constinit mrl_event_source dispatcher{};
/// Set once the host's region is set up; "main" waits on its address.
constinit std::atomic<bool> set_up_done = false;

// May block without limit, so it must not be called from `OnMessage`, which runs in the interrupt.
// The callers here are the dispatcher and the hello.
void Send(wire::PmpMsg word) {
  static_cast<void>(MRL_mbi_endpoint_send_msg(wire::kEndpoint, word, MRL_WAIT_FOREVER));
}

// True means that the word is consumed here; false leaves it queued for `RunDispatcher`. A
// performance request is handed on as its payload alone, and is dropped when the platform has no
// hook for it.
bool OnMessage(void*, uint64_t word) {
  if (wire::TypeOf(word) == Type::kPerformance) {
    const ManagerHooks& manager = State().platform()->manager;
    if (manager.queue_performance_request != nullptr)
      static_cast<void>(manager.queue_performance_request(wire::message::kPayload.in(word)));
    return true;
  }
  static_cast<void>(_mrl_event_source_signal(&dispatcher));
  return false;
}

// The reply repeats the request's index and carries the value in force afterwards, which can
// differ from the one asked for. `kNoValue` tells the host that there is no region or no hook to
// set it.
uint64_t SetParameter(uint64_t request) {
  const uint32_t index = static_cast<uint32_t>(wire::parameter::kIndex.in(request));
  const uint32_t value = static_cast<uint32_t>(wire::parameter::kValue.in(request));
  const ManagerHooks& manager = State().platform()->manager;
  // Without the region there is no table that the index could refer to.
  const uint32_t in_force = State().region().is_set_up() && manager.set_parameter != nullptr
                                ? manager.set_parameter(index, value)
                                : wire::parameter::kNoValue;
  return wire::Word(Type::kSystem, SystemSubtype::kParameterSet,
                    wire::parameter::kIndex.of(index) | wire::parameter::kValue.of(in_force));
}

void DispatchSystem(wire::PmpMsg word) {
  switch (static_cast<SystemSubtype>(wire::SubtypeOf(word))) {
    case SystemSubtype::kSetUp: {
      const SetUpAnswer answer = SetUp(word);
      // The answer goes out before "main" is released, so the host has it ahead of anything that
      // "main" does next.
      Send(answer.word);
      // After a refused set-up "main" stays parked, and a later request can still release it.
      if (answer.ready) {
        // The flag is stored before the wake-up: a waiter that woke first would still find it
        // false and park again.
        set_up_done.store(true);
        _mrl_thread_wakeup_all(&set_up_done);
      }
      return;
    }
    case SystemSubtype::kSetParameter:
      Send(SetParameter(word));
      return;
    case SystemSubtype::kEcho:
      Send(wire::Word(Type::kSystem, SystemSubtype::kEchoed));
      return;
    default:
      return;  // Dropped.
  }
}

void Dispatch(wire::PmpMsg word) {
  switch (wire::TypeOf(word)) {
    case Type::kEnergy:
      Send(EnergyHubHostRequest(word));
      return;
    case Type::kTelemetry:
      // An empty answer means that nothing is sent for this request; battery requests below work
      // the same way.
      if (const std::optional<uint64_t> answer = pmu_telemetry_host_request(word)) Send(*answer);
      return;
    case Type::kSampler:
      Send(SamplerHostRequest(word));
      return;
    case Type::kBattery:
      if (const std::optional<uint64_t> answer = BatteryHostRequest(word)) Send(*answer);
      return;
    case Type::kSystem:
    case Type::kPerformance:
      DispatchSystem(word);
      return;
    default:
      return;  // Types 3 and 7 to 15 are no requests.
  }
}

// One signal can stand for several words, because signalling a pending source again does not queue
// a second run. It therefore takes words until the endpoint has none left.
bool RunDispatcher(void*) {
  uint64_t word;
  while (MRL_mbi_endpoint_try_receive_msg(wire::kEndpoint, &word) == MRL_ST_OK) Dispatch(word);
  return false;
}

}  // namespace

// Tells the host which features are usable. A feature needs both its switch and its platform
// description; otherwise its fields stay 0.
uint64_t LinkHelloPayload(const Platform& platform, const FeatureSwitches& switches) {
  uint64_t payload = 0;
  if (switches.uses_adcs() && platform.telemetry != nullptr) {
    const auto& counts = platform.telemetry->channel_counts;
    // The first zero ends the count: channel counts of 8 and 0 give 1 ADC, 8 and 4 give 2, and a
    // first count of 0 gives 0 whatever the second is.
    payload |= wire::hello::kAdcs.of(counts[0] == 0 ? 0 : counts[1] == 0 ? 1 : 2);
  }
  payload |= wire::hello::kSampler.of(switches.sampler != 0);
  if (switches.power_monitor != 0 && platform.power_monitor != nullptr) {
    const PowerMonitorConfig& monitor = *platform.power_monitor;
    payload |= wire::hello::kPeakLimiter.of(monitor.peak != nullptr) |
               wire::hello::kSustainedLimiter.of(monitor.sustained != nullptr) |
               wire::hello::kMonitorOptions.of(monitor.options);
  }
  return payload;
}

MRL_status LinkStart(const Platform&) {
  dispatcher = {.action = RunDispatcher, .argument = nullptr};
  // The source joins the work loop before the handler is attached, since `OnMessage` may signal it
  // from the first word on.
  MRL_TRY(MRL_workloop_add_event_source(_mrl_mbi_workloop(), &dispatcher));
  return MRL_mbi_endpoint_attach(wire::kEndpoint, OnMessage, &dispatcher);
}

void LinkHelloAndWait() {
  const PlatformState& state = State();
  // Cleared before the hello, because the host may answer at once. Clearing it afterwards could
  // wipe out a finished set-up and leave this thread waiting for good.
  set_up_done.store(false);
  Send(wire::Word(Type::kSystem, SystemSubtype::kHello,
                  LinkHelloPayload(*state.platform(), state.switches())));
  // The condition is tested as well as the wake-up awaited, so a set-up that finishes before the
  // thread parks is not missed.
  kernel::ParkUntil(&set_up_done, [] { return set_up_done.load(); });
  // Reached only after a successful set-up, so the hold lasts at least until the services have
  // been through their start.
  if (state.switches().release_power_hold != 0) _mrl_power_hold_update(false);
}

}  // namespace k4417pmp
