#include "k4417pmp/pmp/battery/battery.h"

#include <cstdlib>

#include "base/bits.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/telemetry/telemetry.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/dev/timebase.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"

namespace k4417pmp {
namespace {

namespace bw = wire::battery;
using wire::BatterySubtype;

constexpr uint32_t kBatteryAdc = 1;
constexpr uint32_t kSampleCode = 0x86FD0000;
constexpr uint32_t kUsedMaskBits = 16;
/// The values that the battery-side rows give, in channel order.
enum Value : uint32_t { kCurrent, kVoltage, kPower10ms, kPower100ms, kPower1s, kPower10s, kValues };

/// 16.16 units to thousandths of them.
constexpr uint64_t Thousandths(uint32_t fixed) { return uint64_t{fixed} * 1000 / 65536; }

struct Battery {
  const BatteryConfig* config = nullptr;
  uint32_t software_period = 0;
  pmu_telemetry_client* client = nullptr;
  uint32_t values[kValues] = {};
  uint64_t samples = 0;
  NodeKindRecord kind{};
  TraceWriter trace;
};
constinit Battery battery;

void OnSample(uint32_t elapsed, void* argument) {
  const auto* values = static_cast<const uint32_t*>(argument);
  const uint64_t now = _mrl_timebase_now().count();
  const uint32_t power = static_cast<uint32_t>(Thousandths(values[kPower10ms]));
  EnergyHubAccount(
      NodeKind::kBattery, 0,
      {.time = battery.samples++,
       .total_ticks = now,
       .energy = uint64_t{elapsed} * power,
       .power = power,
       .values = {static_cast<uint32_t>(Thousandths(values[kVoltage])),
                  static_cast<uint32_t>(Thousandths(values[kCurrent]) & base::LowBits(48)), 0}});
  const PmpShared& region = State().region();
  auto record = region.Load<wire::region::BatteryRecord>(wire::region::kBattery);
  record.samples[0] = values[kPower100ms];
  record.samples[1] = values[kPower1s];
  record.samples[2] = values[kPower10s];
  record.counter = record.counter + 1;
  region.Store(wire::region::kBattery, record);
  battery.trace.Emit(
      kSampleCode, {values[kPower10ms], values[kPower100ms], values[kPower1s], values[kPower10s]});
  static_cast<void>(MRL_mbi_endpoint_send_msg(
      wire::kEndpoint, wire::Word(wire::Type::kBattery, BatterySubtype::kSample),
      MRL_WAIT_FOREVER));
}

}  // namespace

MRL_status BatterySetup(const BatteryConfig& config) {
  if (battery.config != nullptr) return MRL_ST_ALREADY_SET;
  battery.config = &config;
  battery.software_period = config.software_period;
  battery.client = static_cast<pmu_telemetry_client*>(std::calloc(1, sizeof(pmu_telemetry_client)));
  if (battery.client == nullptr) return MRL_ST_NO_MEMORY;
  uint64_t mask = 0;
  for (const uint64_t each : config.channel_masks) mask |= each;
  *battery.client = {.channel_mask = mask & base::LowBits(kUsedMaskBits),
                     .hardware_period = config.hardware_period,
                     .software_period = config.software_period,
                     .callback = OnSample,
                     .argument = battery.values};
  battery.kind = {.sub_nodes = 1, .computed = 2, .published_value = config.software_period};
  static_cast<void>(EnergyHubRegisterKind(NodeKind::kBattery, &battery.kind));
  return MRL_ST_OK;
}

std::optional<uint64_t> BatteryHostRequest(uint64_t request) {
  if (wire::SubtypeOf(request) != static_cast<uint8_t>(BatterySubtype::kSwitch))
    return std::nullopt;
  const bool on = bw::kOn.in(request);
  const uint32_t argument = static_cast<uint32_t>(bw::kArgument.in(request));
  const bool ready = battery.client != nullptr && TelemetryConfig() != nullptr;
  if (on && argument != 0 && battery.client != nullptr) {
    battery.software_period = argument;
    if (ready) {
      battery.client->software_period = argument;
      const SubscriptionLock lock;
      static_cast<void>(Subscriptions(kBatteryAdc).Subscribe(battery.client));
    }
  } else if (!on && ready) {
    const SubscriptionLock lock;
    static_cast<void>(Subscriptions(kBatteryAdc).Unsubscribe(battery.client));
  }
  return wire::Word(wire::Type::kBattery, BatterySubtype::kSwitched, bw::kOn.of(on));
}

}  // namespace k4417pmp
