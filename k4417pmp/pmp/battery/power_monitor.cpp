#include "k4417pmp/pmp/battery/power_monitor.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "base/bits.h"
#include "k4417pmp/main/param_provider.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/telemetry/power_report.h"
#include "k4417pmp/pmp/telemetry/telemetry.h"
#include "k4417pmp/wire/message.h"
#include "kernel/dev/timebase.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"

namespace k4417pmp {
namespace {

namespace pl = wire::power_limit;
using wire::PowerLimitSubtype;

constexpr uint32_t kMonitorAdc = 0;
constexpr uint32_t kSampleCode = 0x86FC0000;
constexpr uint32_t kControllerCodes[] = {0x86F80000, 0x86F90000};
constexpr int64_t kMostIntegral = int64_t{1} << 32;
constexpr uint32_t kHidReport = 0;
constexpr base::Bit kControllerId{8};
constexpr base::Field kControllerOf{.shift = 4, .width = 4};
constexpr base::Field kFieldOf{.shift = 0, .width = 4};
constexpr const char* kControllerNames[] = {"peak", "sustained"};
constexpr const char* kFieldNames[] = {"tau", "target", "kp", "ki"};
constexpr uint32_t kIds[] = {0, 0x100, 0x101, 0x102, 0x103, 0x110, 0x111, 0x112, 0x113};
constexpr uint32_t kProviderClass = 1;

struct Monitor {
  const PowerMonitorConfig* config = nullptr;
  pmu_telemetry_client* client = nullptr;
  uint32_t values[3] = {};  // kValues
  uint32_t last_limit = 0;
  uint64_t samples = 0;
  uint32_t hid_report = 0;
  NodeKindRecord kind{};
  TraceWriter trace;
};
constinit Monitor monitor;

PmonController* ControllerOf(uint32_t index) {
  if (index > 1) return nullptr;
  return index == 0 ? monitor.config->peak : monitor.config->sustained;
}

/// The filter length and integral term for the controller's tau and ki at the sample period.
void Derive(PmonController& controller) {
  const uint64_t step = (uint64_t{monitor.config->sample_period / 1000} * 65536) / 1000;
  controller.filter_length =
      step == 0 ? 0 : static_cast<uint32_t>(((controller.tau + step) / step) << 16);
  controller.integral_term = static_cast<uint32_t>((uint64_t{controller.ki} * step) >> 16);
}

uint32_t* FieldOf(PmonController& controller, uint32_t field) {
  switch (field) {
    case 0:
      return &controller.tau;
    case 1:
      return &controller.target;
    case 2:
      return &controller.kp;
    case 3:
      return &controller.ki;
    default:
      return nullptr;
  }
}

void NameParameter(uint32_t id, std::span<char> key) {
  if (key.empty()) return;
  const uint32_t controller = static_cast<uint32_t>(kControllerOf.in(id));
  const uint32_t field = static_cast<uint32_t>(kFieldOf.in(id));
  if (id == kHidReport) {
    std::snprintf(key.data(), key.size(), "pmon-hid-report");
  } else if (controller < 2 && field < 4) {
    std::snprintf(key.data(), key.size(), "pmon-%s-%s", kControllerNames[controller],
                  kFieldNames[field]);
  } else {
    key[0] = '\0';
  }
}

uint32_t GetParameter(uint32_t id) {
  if (id == kHidReport) return monitor.hid_report;
  PmonController* controller = ControllerOf(static_cast<uint32_t>(kControllerOf.in(id)));
  if (!kControllerId.in(id) || controller == nullptr) return kNoParameter;
  const uint32_t* field = FieldOf(*controller, static_cast<uint32_t>(kFieldOf.in(id)));
  return field != nullptr ? *field : kNoParameter;
}

uint32_t SetParameter(uint32_t id, uint32_t value) {
  if (id == kHidReport) return monitor.hid_report = value;
  PmonController* controller = ControllerOf(static_cast<uint32_t>(kControllerOf.in(id)));
  if (!kControllerId.in(id) || controller == nullptr) return kNoParameter;
  const uint32_t which = static_cast<uint32_t>(kFieldOf.in(id));
  uint32_t* field = FieldOf(*controller, which);
  if (field == nullptr) return kNoParameter;
  *field = value;
  if (which == 0) Derive(*controller);
  return value;
}

constexpr PmpParamProvider kParameters{NameParameter, GetParameter, SetParameter};

void Send(uint64_t word) {
  static_cast<void>(MRL_mbi_endpoint_send_msg(wire::kEndpoint, word, MRL_WAIT_FOREVER));
}

constexpr uint32_t kValues = 3;

/// The place in the client's values of the first row of `mask`.
uint32_t PlaceOf(uint64_t client_mask, uint64_t mask) {
  if (mask == 0) return 0;
  const uint64_t first = mask & -mask;
  return std::min<uint32_t>(std::popcount(client_mask & (first - 1)), kValues - 1);
}

/// The client has room for three values: rows beyond the third are not asked for.
uint64_t FirstRows(uint64_t mask) {
  uint64_t kept = 0;
  for (uint32_t i = 0; i < kValues && mask != 0; ++i) {
    kept |= mask & -mask;
    mask &= mask - 1;
  }
  return kept;
}

uint32_t Control(PmonController& controller, uint32_t input) {
  controller.accumulator = controller.accumulator - controller.filtered + input;
  controller.filtered =
      controller.filter_length == 0
          ? 0
          : static_cast<uint32_t>((controller.accumulator << 16) / controller.filter_length);
  const int64_t error = int64_t{controller.filtered} - controller.target;
  controller.integral =
      std::clamp<int64_t>(controller.integral + error * controller.integral_term, 0, kMostIntegral);
  return static_cast<uint32_t>(
      std::clamp<int64_t>(controller.integral + error * controller.kp, 0, kMostIntegral) >> 16);
}

void OnSample(uint32_t elapsed, void* argument) {
  const auto* values = static_cast<const uint32_t*>(argument);
  const PowerMonitorConfig& config = *monitor.config;
  const uint64_t now = _mrl_timebase_now().count();
  const uint64_t mask = monitor.client->channel_mask;
  const bool measured = config.power_channels != 0;
  const uint32_t x = measured ? values[1] : values[PlaceOf(mask, config.first_channels)];
  const uint32_t y = measured ? values[2] : values[PlaceOf(mask, config.second_channels)];
  const uint32_t power = measured ? values[0] : static_cast<uint32_t>(uint64_t{x} * y / 1000);
  monitor.trace.Emit(kSampleCode, {power, x, y, 0});
  PowerReportMonitor(power);
  if (config.histogram != 0 && config.definition != nullptr) {
    HistogramCount(*config.definition, power);
  } else {
    EnergyHubAccount(NodeKind::kBattery, 0,
                     {.time = monitor.samples++,
                      .total_ticks = now,
                      .energy = uint64_t{power} * elapsed,
                      .power = power,
                      .values = {x, y, 0}});
  }
  const auto input = static_cast<uint32_t>(uint64_t{power} * 8192 / 125);
  uint32_t limit = 0;
  for (uint32_t index = 0; index < 2; ++index) {
    PmonController* controller = ControllerOf(index);
    if (controller == nullptr) continue;
    const uint32_t output = Control(*controller, input);
    const int64_t error = int64_t{controller->filtered} - controller->target;
    monitor.trace.Emit(kControllerCodes[index],
                       {power, controller->filtered, static_cast<uint32_t>(error), output});
    PowerReportController(index, controller->filtered, static_cast<uint32_t>(error), output);
    limit = std::max(limit, output);
  }
  if (limit != monitor.last_limit) {
    Send(wire::Word(wire::Type::kPowerLimit, PowerLimitSubtype::kLimit, pl::kLimit.of(limit)));
    monitor.last_limit = limit;
  }
  if (config.options != 0 && monitor.hid_report != 0) {
    Send(wire::Word(wire::Type::kPowerLimit, PowerLimitSubtype::kRawReading,
                    pl::kElapsed.of(now & base::LowBits(18)) | pl::kFirstReading.of(x & 0xFFFF) |
                        pl::kSecondReading.of(y & 0xFFFF)));
  }
}

void SwitchNode(bool on, NodeKind, uint8_t) {
  if (TelemetryConfig() == nullptr) return;
  const SubscriptionLock lock;
  static_cast<void>(on ? Subscriptions(kMonitorAdc).Subscribe(monitor.client)
                       : Subscriptions(kMonitorAdc).Unsubscribe(monitor.client));
}

}  // namespace

MRL_status PowerMonitorSetup(const PowerMonitorConfig& config) {
  if (monitor.config != nullptr) return MRL_ST_ALREADY_SET;
  monitor.config = &config;
  for (uint32_t index = 0; index < 2; ++index) {
    if (PmonController* controller = ControllerOf(index)) Derive(*controller);
  }
  const bool controllers = config.peak != nullptr || config.sustained != nullptr;
  const std::span<const uint32_t> ids =
      std::span(kIds).subspan(config.options == 1 ? 0 : 1, config.options + (controllers ? 8 : 0));
  static_cast<void>(ParamProviders().Register(
      {.name = "PMON", .provider_class = kProviderClass, .ids = ids, .operations = &kParameters}));
  if (config.histogram != 0 && config.definition != nullptr)
    static_cast<void>(HistogramCreate(*config.definition, "PMON"));
  monitor.client = static_cast<pmu_telemetry_client*>(std::calloc(1, sizeof(pmu_telemetry_client)));
  if (monitor.client == nullptr) return MRL_ST_NO_MEMORY;
  *monitor.client = {
      .channel_mask = FirstRows(config.power_channels != 0
                                    ? config.power_channels
                                    : uint64_t{config.first_channels} | config.second_channels),
      .hardware_period = config.hardware_period,
      .software_period = config.sample_period,
      .callback = OnSample,
      .argument = monitor.values};
  if (config.histogram != 0) {
    if (TelemetryConfig() != nullptr) {
      const SubscriptionLock lock;
      static_cast<void>(Subscriptions(kMonitorAdc).Subscribe(monitor.client));
    }
    return MRL_ST_OK;
  }
  monitor.kind = {
      .sub_nodes = 1, .computed = 2, .published_value = config.sample_period, .enable = SwitchNode};
  static_cast<void>(EnergyHubRegisterKind(NodeKind::kBattery, &monitor.kind));
  return MRL_ST_OK;
}

}  // namespace k4417pmp
