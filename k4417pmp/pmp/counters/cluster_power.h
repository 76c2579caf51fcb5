// The CPU-cluster power model: it turns the cluster's table of sixteen performance states into
// one power coefficient a state (voltage x capacitance x frequency x cores), programs the
// cluster's counter thresholds, and sets a power limit as a per-state byte that the hardware
// compares against. Reads give the cluster's activity counters.
//
// Control operations: initialise; 5 (wake) writes the thresholds again; kCounterConfigure with
// argument 0 and a limit L (0 disables the limit); kCounterRead with group << 16 | index.
#pragma once

#include <array>
#include <cstdint>

#include "k4417pmp/pmp/counters/counter_devices.h"
#include "kernel/dev/device.h"

namespace k4417pmp {

class ClusterPowerModel final : public mrl_device {
 public:
  static constexpr uint32_t kStates = 16;
  static constexpr uint32_t kThresholds = 7;
  static constexpr uint32_t kMostCores = 4;

  struct Config {
    uint8_t kind = 1;  ///< 1 for this SoC's clusters; 0 for the older layout.
    std::array<uint8_t, kThresholds> threshold_registers{};
    std::array<uint16_t, kThresholds> threshold_values{};  ///< 0 = leave the register alone.
    ScaledCounter* cluster_counters = nullptr;
    std::array<ScaledCounter*, kMostCores> core_counters{};
  };

  constexpr ClusterPowerModel(mrl_register_range range, const Config& config)
      : mrl_device(range), config_(config) {}

  /// Valid after initialisation.
  float coefficient(uint32_t state) const { return coefficients_[state]; }
  /// The cluster's counters, and those of core i; null when absent.
  ScaledCounter* cluster_counters() const { return config_.cluster_counters; }
  ScaledCounter* core_counters(uint32_t i) const {
    return i < kMostCores ? config_.core_counters[i] : nullptr;
  }

  /// Inline: every sample of a cluster reads seven of them.
  uint64_t Read(uint32_t group, uint32_t index) const {
    if (!is_mapped()) return 0;
    uint64_t offset = 0;
    switch (group) {
      case 0:
        offset = kCounters0 + kCounterStride * index;
        break;
      case 1:
        offset = kCounters1 + kCounterStride * index;
        break;
      case 2:
        if (index >= kThresholds) return 0;
        offset = ThresholdsOf(config_.kind) + kThresholdStride * config_.threshold_registers[index];
        break;
      default:
        break;
    }
    return offset + 8 <= register_range().size ? registers().read64(offset) : 0;
  }

  /// Where a layout's counter selectors lie, 16 bytes a register.
  static constexpr uint64_t ThresholdsOf(uint8_t kind) { return kind == 1 ? 0x24000 : 0x18000; }
  static constexpr uint64_t kThresholdStride = 16;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  MRL_status Init();
  void ComputeCoefficients();
  void WriteThresholds();
  void SetLimit(uint32_t limit);

  static constexpr uint64_t kCounters0 = 0x588, kCounters1 = 0x5E8, kCounterStride = 32;

  Config config_;
  uint32_t cores_ = 0;
  std::array<float, kStates> coefficients_{};
};

}  // namespace k4417pmp
