// A finished window, taken apart: the raw sums of each place of the code list become values by the
// channel's type, consecutive rows with one trace code form a group that is traced (and accounted
// in the energy hub when the hub's client holds a row of it), and each client gets its values.
#include <algorithm>
#include <bit>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/telemetry/power_report.h"
#include "k4417pmp/pmp/telemetry/subscriptions.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/timebase.h"

namespace k4417pmp {
namespace {

/// Steps of a rail's voltage register, in µV.
constexpr uint32_t kVoltageStep = 3125;

struct Conversion {
  int64_t energy;   ///< What the row leaves as the group's power, µW, or 0.
  uint32_t report;  ///< M
  uint32_t client;  ///< v
};

}  // namespace

struct AdcSubscriptions::Group {
  uint32_t code = 0;
  uint8_t identifier = 0;
  std::array<uint32_t, 4> lanes{};
  bool has_voltage = false;
  int64_t voltage = 0;  ///< µV
  bool has_power = false;
  bool accounted = false;
  int64_t power = 0;  ///< µW, what the last row left
  uint32_t last_report = 0;
};

void AdcSubscriptions::RefreshVoltages() const {
  const Platform* platform = State().platform();
  const mrl_device* domains = platform != nullptr ? platform->power_domains : nullptr;
  const VoltageSources& sources = config_->voltages;
  for (uint32_t rail = 0; rail < kRailIdentifiers; ++rail) {
    uint32_t millivolts = sources.defaults[rail];
    if (sources.registers[rail] != 0 && domains != nullptr && domains->is_mapped()) {
      const uint32_t step = domains->registers().read32(sources.registers[rail]) & 0xFF;
      millivolts = sources.bases[rail] + step * kVoltageStep / 1000;
    }
    (*voltages_)[rail] = static_cast<uint16_t>(millivolts);
  }
}

namespace {

/// One row of a window: its sum `u` over `rounds` conversions.
Conversion Convert(const pmu_channel& row, uint32_t u, uint32_t rounds, const VoltageTable& volts,
                   const VoltageSources& sources, auto& group) {
  int64_t e = int64_t{row.gain} * u / rounds + row.offset;
  const auto r = static_cast<uint32_t>(e / 1000);
  Conversion out{.energy = 0, .report = r, .client = r};
  const uint8_t rail = row.identifier < kRailIdentifiers ? row.identifier : 0;
  switch (row.type) {
    case ChannelType::kPower:
    case ChannelType::kPowerAuxiliary:
      group.lanes[0] = r;
      group.has_power = true;
      out.energy = e;
      break;
    case ChannelType::kVoltage:
    case ChannelType::kLdoVoltage:
      group.lanes[1] = r;
      group.voltage = e;
      group.has_voltage = true;
      break;
    case ChannelType::kCurrent: {
      e = std::max<int64_t>(e, 0);
      out.client = static_cast<uint32_t>(e / 1000);
      group.lanes[2] = out.client;
      if (group.has_power) {
        out.report = group.last_report;
        break;
      }
      const int64_t power =
          group.has_voltage ? ((e * group.voltage) >> 3) / 125 / 1000 : e * volts[rail] / 1000;
      out.report = static_cast<uint32_t>(power / 1000);
      group.lanes[0] = out.report;
      out.energy = power;
      break;
    }
    case ChannelType::kTemperature:
    case ChannelType::kLdoAuxiliary:
      group.lanes[3] = r;
      break;
    case ChannelType::kLdoCurrent: {
      const int64_t power =
          group.has_voltage ? e * group.voltage / 1'000'000 : e * sources.nominal[rail] / 1000;
      out.report = static_cast<uint32_t>(power / 1000);
      group.lanes[0] = out.report;
      group.lanes[2] = r;
      out.energy = power;
      break;
    }
    case ChannelType::kBatteryPower:
    case ChannelType::kBatteryVoltage:
      out.report = out.client = u / 1000;
      group.lanes[row.type == ChannelType::kBatteryPower ? 0 : 1] = static_cast<uint32_t>(e >> 16);
      break;
    case ChannelType::kBatteryCurrent:
      out.report = static_cast<uint32_t>((uint64_t{u} * 1000 / 65536) & base::LowBits(48));
      group.lanes[2] = out.report;
      out.client = u;
      break;
    case ChannelType::kMainSupply:
    case ChannelType::kAuxiliaryA:
    case ChannelType::kAuxiliaryB:
    case ChannelType::kAuxiliaryC:
    case ChannelType::kAuxiliaryD:
    case ChannelType::kBrick:
    case ChannelType::kMisc:
      group.lanes[0] = r;
      group.lanes[2] = u;
      group.lanes[3] = rounds;
      break;
    default:
      return {};
  }
  return out;
}

}  // namespace

void AdcSubscriptions::Emit(const Group& group, uint64_t time_us, uint64_t elapsed) {
  trace_.Emit(group.code, group.lanes, trace_code::kFirstFifoCode);
  if (!group.accounted) return;
  const int64_t energy = std::max<int64_t>(static_cast<int64_t>(elapsed) * group.power, 0) / 1000;
  EnergyHubAccount(adc_ == 0 ? NodeKind::kBuck : NodeKind::kLdo, group.identifier,
                   {.time = time_us,
                    .total_ticks = MRL_timebase_get_ticks().count(),
                    .energy = static_cast<uint64_t>(energy),
                    .power = group.lanes[0],
                    .values = {group.lanes[1], group.lanes[2], group.lanes[3]}});
}

void AdcSubscriptions::OnWindow() {
  if (combined_mask_ == 0 || !running_ || device() == nullptr) return;
  AdcResults results{};
  if (device()->Control(pmu_adc_device::kRead, adc_, &results) != MRL_ST_OK) return;
  const uint32_t rounds = results[kRoundCount];
  const uint64_t now = MRL_timebase_get_time().count();
  if (rounds == 0 || last_window_us_ == 0) {
    if (rounds != 0) last_window_us_ = now;
    if (adc_ == 0) RefreshVoltages();
    return;
  }
  const uint64_t elapsed = now - last_window_us_;
  last_window_us_ = now;
  PowerReportRoundRate(rounds, elapsed);

  // What the rows need, taken once: the clients' value arrays are written through, so the
  // compiler could not keep any of it in registers otherwise.
  struct Receiver {
    uint64_t mask;
    uint32_t* values;
  };
  std::array<Receiver, kSlots> receivers{};
  uint32_t receiver_count = 0;
  for (const pmu_telemetry_client* client : clients_) {
    if (client != nullptr && client->callback != nullptr)
      receivers[receiver_count++] = {client->channel_mask,
                                     static_cast<uint32_t*>(client->argument)};
  }
  const std::span<const pmu_channel> table = channels();
  const bool by_row = config_->results_by_row[adc_];
  const std::array<uint8_t, kAdcCodes> codes = sequence_->codes;
  const uint8_t* const row_of = row_of_;
  const uint32_t* const trace_code_of = trace_code_of_.data();
  const VoltageTable& volts = *voltages_;
  const VoltageSources& sources = config_->voltages;
  const uint64_t hub_mask = hub_client_.channel_mask;

  Group group;
  for (uint32_t place = 0; place < kAdcCodes && codes[place] != kEndOfCodes; ++place) {
    const uint8_t row = row_of[place];
    const pmu_channel& channel = table[row];
    const uint32_t code = trace_code_of[place];
    if (place > 0 && code != group.code) {
      Emit(group, now, elapsed);
      group = Group{};
    }
    group.code = code;
    group.identifier = channel.identifier;
    const uint32_t raw = results[by_row ? row : place];
    const Conversion value = Convert(channel, raw, rounds, volts, sources, group);
    group.power = value.energy;
    group.last_report = value.report;
    PowerReportValue(channel, value.report);
    const uint64_t bit = uint64_t{1} << row;
    for (uint32_t r = 0; r < receiver_count; ++r) {
      Receiver& receiver = receivers[r];
      if ((receiver.mask & bit) != 0) *receiver.values++ = value.client;
    }
    if ((hub_mask & bit) != 0) group.accounted = true;
  }
  Emit(group, now, elapsed);
  for (const pmu_telemetry_client* client : clients_) {
    if (client != nullptr && client->callback != nullptr)
      client->callback(static_cast<uint32_t>(elapsed), client->argument);
  }
  PowerReportSend();
  if (adc_ == 0) RefreshVoltages();
}

}  // namespace k4417pmp
