// The PMU telemetry's static configuration: the channel tables of the two ADCs, the per-rail
// voltage sources and the ADC devices.
#pragma once

#include <array>
#include <cstdint>
#include <span>

class mrl_device;

namespace k4417pmp {

/// What a channel measures; the conversion of each is in the window processing.
enum class ChannelType : uint8_t {
  kMainSupply = 0,
  kAuxiliaryA = 1,
  kAuxiliaryB = 2,
  kAuxiliaryC = 3,
  kAuxiliaryD = 4,
  kBrick = 5,
  kPower = 6,
  kPowerAuxiliary = 7,
  kVoltage = 8,
  kCurrent = 9,
  kTemperature = 10,
  kLdoVoltage = 11,
  kLdoCurrent = 12,
  kLdoAuxiliary = 13,
  kMisc = 14,
  kBatteryPower = 15,
  kBatteryCurrent = 16,
  kBatteryVoltage = 17,
};

struct pmu_channel {
  ChannelType type;
  uint8_t identifier;  ///< Rail: trace code, energy sub-index and voltage entry.
  uint8_t adc_code;
  const char* name;
  int32_t gain;
  int32_t offset;
};

inline constexpr uint32_t kRailIdentifiers = 12;

/// Where each rail's voltage comes from.
struct VoltageSources {
  /// In the power-domain controller's window; the low byte counts steps of 3125 uV. 0: none.
  std::array<uint32_t, kRailIdentifiers> registers;
  std::array<uint32_t, kRailIdentifiers> bases;     ///< mV added to the register's value
  std::array<uint16_t, kRailIdentifiers> defaults;  ///< mV, without a register
  std::array<uint16_t, kRailIdentifiers> nominal;   ///< mV, for LDO currents without a voltage
};

struct pmu_telemetry_config {
  std::array<uint8_t, 2> channel_counts;
  std::array<const pmu_channel*, 2> channels;
  VoltageSources voltages;
  std::array<mrl_device*, 2> adcs;
  /// The ADC answers each channel in the entry of its row, not of its place in the code list.
  std::array<bool, 2> results_by_row{};

  std::span<const pmu_channel> Channels(uint32_t adc) const {
    return {channels[adc], channel_counts[adc]};
  }
};

/// The trace code that tags a channel's records.
constexpr uint32_t TraceCodeOf(const pmu_channel& channel) {
  const uint32_t rail = uint32_t{channel.identifier} << 16;
  switch (channel.type) {
    case ChannelType::kMainSupply:
      return 0x86C00000;
    case ChannelType::kAuxiliaryA:
      return 0x86C10000;
    case ChannelType::kAuxiliaryB:
      return 0x86C20000;
    case ChannelType::kAuxiliaryC:
      return 0x86C40000;
    case ChannelType::kAuxiliaryD:
      return 0x86C30000;
    case ChannelType::kBrick:
      return 0x86C50000;
    case ChannelType::kPower:
    case ChannelType::kPowerAuxiliary:
    case ChannelType::kVoltage:
    case ChannelType::kCurrent:
    case ChannelType::kTemperature:
      return 0x86D00000 + rail;
    case ChannelType::kLdoVoltage:
    case ChannelType::kLdoCurrent:
    case ChannelType::kLdoAuxiliary:
      return 0x86E00000 + rail;
    case ChannelType::kMisc:
      return 0x86C60000;
    case ChannelType::kBatteryPower:
    case ChannelType::kBatteryCurrent:
    case ChannelType::kBatteryVoltage:
      return 0x86F00000 + rail;
  }
  return 0;
}

}  // namespace k4417pmp
