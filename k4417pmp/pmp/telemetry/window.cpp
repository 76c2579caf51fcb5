// A finished window, taken apart: the raw sums of each place of the code list become values by the
// channel's type, consecutive rows with one trace code form a group that is traced (and accounted
// in the energy hub when the hub's client holds a row of it), and each client gets its values.
#include <algorithm>
#include <bit>
#include <utility>

#include "base/bits.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/telemetry/power_report.h"
#include "k4417pmp/pmp/telemetry/subscriptions.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/timebase.h"

namespace k4417pmp {
namespace {

/// A rail's voltage register in the power-domain controller's window: steps of 3125 µV.
inline constexpr base::Field kVoltageSteps{.shift = 0, .width = 8};
inline constexpr uint32_t kVoltageStep = 3125;  ///< µV

/// What one row gives.
struct Conversion {
  int64_t energy;   ///< What the row leaves as the group's power, µW, or 0.
  uint32_t report;  ///< For the power report record.
  uint32_t client;  ///< For the clients' value arrays.
};

/// The lanes of a group's trace record, which are also the energy hub's power and three values,
/// by their role in a rail's group. Supply rows put their value, raw sum and rounds in lanes 0, 2
/// and 3.
enum Lane : uint8_t { kPowerLane, kVoltageLane, kCurrentLane, kTemperatureLane };

/// The clients' value arrays, each filled in channel order with the rows that its mask holds. Taken
/// once a window: the arrays are written through, so the compiler could not keep the clients'
/// masks and positions in registers otherwise.
class ValueArrays {
 public:
  explicit ValueArrays(std::span<pmu_telemetry_client* const> clients) {
    for (const pmu_telemetry_client* client : clients) {
      if (client != nullptr && client->callback != nullptr)
        arrays_[count_++] = {client->channel_mask, static_cast<uint32_t*>(client->argument)};
    }
  }

  /// The next value of each array whose mask holds `row_bit`.
  void Put(uint64_t row_bit, uint32_t value) {
    for (uint32_t i = 0; i < count_; ++i) {
      Array& array = arrays_[i];
      if ((array.mask & row_bit) != 0) *array.next++ = value;
    }
  }

 private:
  struct Array {
    uint64_t mask;
    uint32_t* next;
  };
  std::array<Array, AdcSubscriptions::kSlots> arrays_{};
  uint32_t count_ = 0;
};

}  // namespace

/// Consecutive rows with one trace code: the trace record they fill, and what a later row of the
/// group needs of the earlier ones.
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

  /// One row of a window: its sum `sum` over `rounds` conversions.
  Conversion Convert(const pmu_channel& row, uint32_t sum, uint32_t rounds,
                     const VoltageTable& volts, const VoltageSources& sources) {
    const int64_t e = int64_t{row.gain} * sum / rounds + row.offset;
    const auto r = static_cast<uint32_t>(e / 1000);
    const uint8_t rail = row.identifier < kRailIdentifiers ? row.identifier : 0;
    switch (row.type) {
      case ChannelType::kPower:
      case ChannelType::kPowerAuxiliary:
        return Power(e, r);
      case ChannelType::kVoltage:
      case ChannelType::kLdoVoltage:
        return Voltage(e, r);
      case ChannelType::kCurrent:
        return Current(e, volts[rail]);
      case ChannelType::kTemperature:
      case ChannelType::kLdoAuxiliary:
        lanes[kTemperatureLane] = r;
        return {.energy = 0, .report = r, .client = r};
      case ChannelType::kLdoCurrent:
        return LdoCurrent(e, r, sources.nominal[rail]);
      case ChannelType::kBatteryPower:
      case ChannelType::kBatteryVoltage:
        return Battery(row.type, e, sum);
      case ChannelType::kBatteryCurrent:
        return BatteryCurrent(sum);
      case ChannelType::kMainSupply:
      case ChannelType::kAuxiliaryA:
      case ChannelType::kAuxiliaryB:
      case ChannelType::kAuxiliaryC:
      case ChannelType::kAuxiliaryD:
      case ChannelType::kBrick:
      case ChannelType::kMisc:
        lanes[kPowerLane] = r;
        lanes[kCurrentLane] = sum;
        lanes[kTemperatureLane] = rounds;
        return {.energy = 0, .report = r, .client = r};
    }
    return {};
  }

 private:
  Conversion Power(int64_t e, uint32_t r) {
    lanes[kPowerLane] = r;
    has_power = true;
    return {.energy = e, .report = r, .client = r};
  }

  Conversion Voltage(int64_t e, uint32_t r) {
    lanes[kVoltageLane] = r;
    voltage = e;
    has_voltage = true;
    return {.energy = 0, .report = r, .client = r};
  }

  /// A current, which gives the group's power unless a power row gave it: by the group's voltage,
  /// or else by the rail's in the voltage table (`rail_mv`).
  Conversion Current(int64_t e, uint16_t rail_mv) {
    e = std::max<int64_t>(e, 0);
    const auto client = static_cast<uint32_t>(e / 1000);
    lanes[kCurrentLane] = client;
    if (has_power) return {.energy = 0, .report = last_report, .client = client};
    // e × voltage / 1000 / 1000, the division by 1000 taken as a shift by 3 and 125.
    const int64_t power = has_voltage ? ((e * voltage) >> 3) / 125 / 1000 : e * rail_mv / 1000;
    const auto report = static_cast<uint32_t>(power / 1000);
    lanes[kPowerLane] = report;
    return {.energy = power, .report = report, .client = client};
  }

  /// An LDO's current, which gives the group's power by its voltage or else by the rail's
  /// nominal one (`nominal_mv`).
  Conversion LdoCurrent(int64_t e, uint32_t r, uint16_t nominal_mv) {
    const int64_t power = has_voltage ? e * voltage / 1'000'000 : e * nominal_mv / 1000;
    const auto report = static_cast<uint32_t>(power / 1000);
    lanes[kPowerLane] = report;
    lanes[kCurrentLane] = r;
    return {.energy = power, .report = report, .client = r};
  }

  Conversion Battery(ChannelType type, int64_t e, uint32_t sum) {
    lanes[type == ChannelType::kBatteryPower ? kPowerLane : kVoltageLane] =
        static_cast<uint32_t>(e >> 16);
    return {.energy = 0, .report = sum / 1000, .client = sum / 1000};
  }

  Conversion BatteryCurrent(uint32_t sum) {
    const auto report = static_cast<uint32_t>((uint64_t{sum} * 1000 / 65536) & base::LowBits(48));
    lanes[kCurrentLane] = report;
    return {.energy = 0, .report = report, .client = sum};
  }
};

void AdcSubscriptions::RefreshVoltages() const {
  const Platform* platform = State().platform();
  const mrl_device* domains = platform != nullptr ? platform->power_domains : nullptr;
  const VoltageSources& sources = config_->voltages;
  for (uint32_t rail = 0; rail < kRailIdentifiers; ++rail) {
    uint32_t millivolts = sources.defaults[rail];
    if (sources.registers[rail] != 0 && domains != nullptr && domains->is_mapped()) {
      const auto steps = static_cast<uint32_t>(
          kVoltageSteps.in(domains->registers().read32(sources.registers[rail])));
      millivolts = sources.bases[rail] + steps * kVoltageStep / 1000;
    }
    (*voltages_)[rail] = static_cast<uint16_t>(millivolts);
  }
}

void AdcSubscriptions::Emit(const Group& group, uint64_t time_us, uint64_t elapsed) {
  trace_.Emit(group.code, group.lanes, trace_code::kFirstFifoCode);
  if (!group.accounted) return;
  const int64_t energy = std::max<int64_t>(static_cast<int64_t>(elapsed) * group.power, 0) / 1000;
  EnergyHubAccount(adc_ == 0 ? NodeKind::kBuck : NodeKind::kLdo, group.identifier,
                   {.time = time_us,
                    .total_ticks = _mrl_timebase_now().count(),
                    .energy = static_cast<uint64_t>(energy),
                    .power = group.lanes[kPowerLane],
                    .values = {group.lanes[kVoltageLane], group.lanes[kCurrentLane],
                               group.lanes[kTemperatureLane]}});
}

void AdcSubscriptions::OnWindow() {
  if (combined_mask_ == 0 || !running_ || device() == nullptr) return;
  AdcResults results{};
  if (device()->Control(pmu_adc_device::kRead, adc_, &results) != MRL_ST_OK) return;
  const uint32_t rounds = results[kRoundCount];
  const uint64_t now = MRL_timebase_get_time().count();
  if (const std::optional<uint64_t> elapsed = SinceLastWindow(rounds, now)) {
    PowerReportRoundRate(rounds, *elapsed);
    TakeApart(results, now, *elapsed);
    CallClients(*elapsed);
    PowerReportSend();
  }
  if (adc_ == 0) RefreshVoltages();
}

std::optional<uint64_t> AdcSubscriptions::SinceLastWindow(uint32_t rounds, uint64_t now) {
  if (rounds == 0) return std::nullopt;
  const uint64_t previous = std::exchange(last_window_us_, now);
  if (previous == 0) return std::nullopt;
  return now - previous;
}

void AdcSubscriptions::TakeApart(const AdcResults& results, uint64_t now, uint64_t elapsed) {
  // What the rows need, taken once, for the same reason as the clients' arrays.
  ValueArrays arrays(clients_);
  const uint32_t rounds = results[kRoundCount];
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
    const Conversion value = group.Convert(channel, raw, rounds, volts, sources);
    group.power = value.energy;
    group.last_report = value.report;
    PowerReportValue(channel, value.report);
    const uint64_t bit = uint64_t{1} << row;
    arrays.Put(bit, value.client);
    if ((hub_mask & bit) != 0) group.accounted = true;
  }
  Emit(group, now, elapsed);
}

void AdcSubscriptions::CallClients(uint64_t elapsed) const {
  for (const pmu_telemetry_client* client : clients_) {
    if (client != nullptr && client->callback != nullptr)
      client->callback(static_cast<uint32_t>(elapsed), client->argument);
  }
}

}  // namespace k4417pmp
