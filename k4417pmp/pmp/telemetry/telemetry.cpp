/*
 * Sets up the work loop on which the windows of both ADCs are processed and turns outside events
 * into subscriptions. The energy hub's switching, the host's requests and power changes each take
 * the SubscriptionLock before they call Subscribe or Unsubscribe; its gate is the work loop's own,
 * which keeps window processing out meanwhile. The set-up must come first: the hub and host paths
 * check the configuration pointer that it stores.
 */
#include "k4417pmp/pmp/telemetry/telemetry.h"

#include <cstdlib>
#include <cstring>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/arch/power.h"

namespace k4417pmp {
namespace {

namespace area = wire::region::telemetry;
namespace tm = wire::telemetry;
using kernel::PowerState;

/// The image started from 1,024 bytes; converting a window of 16 rows with its accounting needs
/// more on arm64, where the stacks are real.
constexpr size_t kStackSize = 2048;
constexpr unsigned kPriority = 16;
/// The hub's clients: windows every millisecond on the rails, every quarter second on the LDOs.
constexpr uint32_t kHubPeriods[] = {1000, 250000};
constexpr uint32_t kHubPublishedValues[] = {1000, 250000};

struct Telemetry {
  // Non-null from the start of the set-up, even if a later step fails; a second set-up is then
  // refused too.
  const pmu_telemetry_config* config = nullptr;
  mrl_workloop loop{};
  std::array<mrl_event_source, 2> sources{};
  VoltageTable voltages{};
  std::array<NodeKindRecord, 2> kinds{};
};
constinit Telemetry telemetry;

bool OnWindow(void* adc) {
  Subscriptions(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(adc))).OnWindow();
  return false;
}

/// The rows that carry a rail's power into the hub: its power row, or its current row with the
/// voltage row of the same rail.
uint64_t RowsOf(NodeKind kind, uint8_t rail) {
  const auto first = [rail](std::span<const pmu_channel> rows, ChannelType type) -> uint64_t {
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].type == type && rows[row].identifier == rail) return uint64_t{1} << row;
    }
    return 0;
  };
  if (kind == NodeKind::kLdo) return first(telemetry.config->Channels(1), ChannelType::kLdoCurrent);
  if (kind != NodeKind::kBuck) return 0;
  const std::span<const pmu_channel> rows = telemetry.config->Channels(0);
  if (const uint64_t power = first(rows, ChannelType::kPower)) return power;
  const uint64_t current = first(rows, ChannelType::kCurrent);
  // Rail 3 with its current in row 5 and its voltage in row 6 gives 0x60. Without a voltage row
  // the current row goes alone, and the conversion takes the rail's voltage from the table.
  return current != 0 ? current | first(rows, ChannelType::kVoltage) : 0;
}

void SwitchNode(bool on, NodeKind kind, uint8_t rail) {
  if (telemetry.config == nullptr) return;
  const uint64_t rows = RowsOf(kind, rail);
  if (rows == 0) return;
  const uint32_t adc = kind == NodeKind::kBuck ? 0 : 1;
  AdcSubscriptions& subscriptions = Subscriptions(adc);
  pmu_telemetry_client& client = subscriptions.hub_client();
  const uint64_t mask = on ? client.channel_mask | rows : client.channel_mask & ~rows;
  // Asking for the state that already holds must not restart the ADC, as the first window after a
  // start yields no values.
  if (mask == client.channel_mask) return;
  client.channel_mask = mask;
  const SubscriptionLock lock;
  // Subscribe refuses an empty mask, so switching off the last rail has to give up the slot
  // instead.
  static_cast<void>(mask != 0 ? subscriptions.Subscribe(&client)
                              : subscriptions.Unsubscribe(&client));
}

void OnPowerChange(void*, PowerState from, PowerState to) {
  const bool sleeping =
      to == PowerState::kOff || to == PowerState::kSuspended || to == PowerState::kRetainedSleep;
  if (from == PowerState::kRunning && sleeping) {
    const SubscriptionLock lock;
    for (uint32_t adc = 0; adc < 2; ++adc) {
      // Without a client the ADC stops but its slots and mask remain; the mask tells the wake-up
      // branch which ADCs to start again.
      if (Subscriptions(adc).combined_mask() != 0)
        static_cast<void>(Subscriptions(adc).Unsubscribe(nullptr));
    }
  } else if (from == PowerState::kRetainedSleep && to == PowerState::kRunning) {
    const SubscriptionLock lock;
    MRL_status first = MRL_ST_OK;
    // ADC 1 is started again only if ADC 0 had nothing to do or started well.
    if (Subscriptions(0).combined_mask() != 0) first = Subscriptions(0).Subscribe(nullptr);
    if (Subscriptions(1).combined_mask() != 0 && first == MRL_ST_OK)
      static_cast<void>(Subscriptions(1).Subscribe(nullptr));
  }
}

/// The kind-2 rails have a current or power row on ADC 0; the kind-3 rails an LDO current on
/// ADC 1.
uint32_t RailsWith(std::span<const pmu_channel> rows, ChannelType a, ChannelType b) {
  uint32_t rails = 0;
  for (const pmu_channel& row : rows) {
    // Rails 0, 2 and 5 give 0x25; the limit keeps the shift within the 32-bit word.
    if ((row.type == a || row.type == b) && row.identifier < 32) rails |= 1u << row.identifier;
  }
  return rails;
}

void RegisterKinds(const pmu_telemetry_config& config) {
  telemetry.kinds[0] = {
      .sub_nodes = RailsWith(config.Channels(0), ChannelType::kCurrent, ChannelType::kPower),
      .computed = 2,
      .published_value = kHubPublishedValues[0],
      .enable = SwitchNode};
  telemetry.kinds[1] = {.sub_nodes = RailsWith(config.Channels(1), ChannelType::kLdoCurrent,
                                               ChannelType::kLdoCurrent),
                        .computed = 2,
                        .published_value = kHubPublishedValues[1],
                        .enable = SwitchNode};
  static_cast<void>(EnergyHubRegisterKind(NodeKind::kBuck, &telemetry.kinds[0]));
  static_cast<void>(EnergyHubRegisterKind(NodeKind::kLdo, &telemetry.kinds[1]));
}

void PublishChannels(const pmu_telemetry_config& config) {
  const PmpShared& region = State().region();
  region.Invalidate(wire::region::kTelemetry, area::kEnd - wire::region::kTelemetry);
  for (uint32_t adc = 0; adc < 2; ++adc) {
    const std::span<const pmu_channel> rows = config.Channels(adc);
    for (uint32_t row = 0; row < rows.size() && row < area::kChannelsPerAdc; ++row) {
      const std::span<std::byte> name =
          region.Area(area::kNames[adc] + area::kNameSize * row, area::kNameSize);
      const std::span<std::byte> code = region.Area(area::kTraceCodes[adc] + 4 * row, 4);
      if (name.empty() || code.empty()) return;
      std::memset(name.data(), 0, name.size());
      const char* text = rows[row].name != nullptr ? rows[row].name : "";
      // At most kNameSize - 1 characters go over the zeroed entry, so a longer name is cut and
      // still ends in a zero.
      std::memcpy(name.data(), text, strnlen(text, area::kNameSize - 1));
      // Rows of one rail publish the same code: rail 3's power, voltage and current all give
      // 0x86D30000.
      const uint32_t trace = TraceCodeOf(rows[row]);
      std::memcpy(code.data(), &trace, 4);
    }
  }
  region.Clean(wire::region::kTelemetry, area::kEnd - wire::region::kTelemetry);
}

}  // namespace

SubscriptionLock::SubscriptionLock() { _mrl_workloop_gate_close(&telemetry.loop); }
SubscriptionLock::~SubscriptionLock() { _mrl_workloop_gate_open(&telemetry.loop); }

const pmu_telemetry_config* TelemetryConfig() { return telemetry.config; }

MRL_status pmu_telemetry_setup(const pmu_telemetry_config& config, bool test_mode) {
  if (telemetry.config != nullptr) return MRL_ST_ALREADY_SET;
  telemetry.config = &config;
  for (uint32_t adc = 0; adc < 2; ++adc) {
    auto* sequence = static_cast<pmu_adc_client*>(std::calloc(1, sizeof(pmu_adc_client)));
    auto* row_of = static_cast<uint8_t*>(std::calloc(kAdcCodes, 1));
    if (sequence == nullptr || row_of == nullptr) return MRL_ST_NO_MEMORY;
    telemetry.sources[adc] = {.action = OnWindow,
                              .argument = reinterpret_cast<void*>(uintptr_t{adc})};
    Subscriptions(adc).Init(adc, config, sequence, row_of, &telemetry.sources[adc],
                            &telemetry.voltages);
  }
  MRL_TRY(
      MRL_workloop_create(&telemetry.loop, "pmu_telemetry_work", nullptr, kStackSize, kPriority));
  for (mrl_event_source& source : telemetry.sources)
    MRL_TRY(MRL_workloop_add_event_source(&telemetry.loop, &source));
  for (mrl_device* adc : config.adcs) {
    if (adc != nullptr) MRL_TRY(adc->Control(MRL_DEV_INIT, test_mode ? 1 : 0));
  }
  for (uint32_t adc = 0; adc < 2; ++adc) {
    // The empty mask keeps the hub out of the slots until SwitchNode adds a rail, so this has to
    // precede RegisterKinds, which hands SwitchNode out. No callback is set: the hub gets its
    // figures from the accounting in Emit, not through a value array. Once subscribed, its
    // hardware period of 0 is the smallest in the merge, so windows come from the timer unless
    // some client's software period is 0 too.
    Subscriptions(adc).hub_client() = {
        .channel_mask = 0, .hardware_period = 0, .software_period = kHubPeriods[adc]};
  }
  RegisterKinds(config);
  MRL_TRY(MRL_power_register_callback(OnPowerChange, nullptr));
  PublishChannels(config);
  return MRL_ST_OK;
}

std::optional<uint64_t> pmu_telemetry_host_request(uint64_t request) {
  if (telemetry.config == nullptr) return std::nullopt;
  const uint32_t adc = static_cast<uint32_t>(tm::kAdc.in(request));
  AdcSubscriptions& subscriptions = Subscriptions(adc);
  pmu_telemetry_client& client = subscriptions.host_client();
  const uint64_t echoed =
      wire::WideWord(wire::Type::kTelemetry, 0) | tm::kEchoed.of(tm::kEchoed.in(request));
  if (!tm::kSubscribe.in(request)) {
    const SubscriptionLock lock;
    // The result is dropped: a host client that was not subscribed gets the same answer.
    static_cast<void>(subscriptions.Unsubscribe(&client));
    return echoed;
  }
  const PmpShared& region = State().region();
  client.channel_mask = tm::kChannels.in(request);
  client.hardware_period = region.Load<uint32_t>(area::kHardwarePeriods + 4 * adc);
  client.software_period = region.Load<uint32_t>(area::kSoftwarePeriods + 4 * adc);
  MRL_status status;
  {
    const SubscriptionLock lock;
    status = subscriptions.Subscribe(&client);
  }
  // Subscribe has clipped the mask to the table: with 10 rows, a request for 0xFFF is answered
  // with 0x3FF. A refusal carries no channels, which cannot be taken for success, as that has at
  // least one.
  return status == MRL_ST_OK ? echoed | tm::kChannels.of(client.channel_mask) : echoed;
}

}  // namespace k4417pmp
