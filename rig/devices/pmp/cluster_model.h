// A CPU cluster's power-model block: sixteen performance-state descriptors built from the
// hardware's PLL and voltage codes, counter-threshold registers, the power-limit words, and the
// cluster's activity counters (rate x virtual time, as ActivityCounters). The cluster counters'
// window is a part of the block, with the limit registers inside it, so one model answers both.
// What the firmware writes is kept and read back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "k4417pmp/wire/performance.h"
#include "rig/devices/pmp/activity_counters.h"

namespace rig {

class ClusterModel : public ActivityCounters {
 public:
  static constexpr uint64_t kSize = k4417pmp::wire::performance::kClusterModelSize;
  static constexpr uint64_t kStates = 0x50000, kThresholds = 0x24000;
  static constexpr uint64_t kLimitControl = 0x28400, kLimitWords = 0x28420;
  /// Where the cluster counters' window starts in the block.
  static constexpr uint64_t kClusterCounters = 0x28000;

  /// One performance state as the PLL and the regulator are set.
  struct State {
    bool pll = true;           ///< Off: the cluster runs from the 24 MHz reference.
    uint32_t multiplier = 0;   ///< 9 bits, of 12 MHz.
    uint32_t fifths = 0;       ///< 0-7: fifths of 12 MHz more.
    uint32_t pre_divider = 0;  ///< 0-15: divides by this + 1.
    uint32_t voltage = 0;      ///< 3.125 mV steps above 375 mV.
  };

  ClusterModel(Board& board, const std::string& name, uint64_t base);

  void SetState(uint32_t k, const State& state);
  /// The state's true frequency and voltage.
  double Hertz(uint32_t k) const;
  double Volts(uint32_t k) const;

  /// Bit 63 of the limit control word, and the byte that the firmware set for state k.
  bool LimitEnabled() { return Read(kLimitControl, 8) >> 63; }
  uint32_t LimitByte(uint32_t k) {
    return (Read(kLimitWords + 8 * (k / 8), 8) >> (8 * (k % 8))) & 0xFF;
  }
  uint64_t Threshold(uint32_t reg) { return Read(kThresholds + 16 * reg + 8, 8); }
  /// The activity counter selected by threshold register `reg`.
  static constexpr uint64_t Selected(uint32_t reg) { return kThresholds + 16 * reg; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  std::array<State, 16> states_{};
  std::map<uint64_t, uint64_t> written_;  ///< 64-bit aligned words.
};

/// Both clusters of the board with their cores' counter windows, each state at 1.2 GHz and 800 mV
/// until a scenario sets it.
struct CpuClusters {
  explicit CpuClusters(Board& board);

  std::array<std::unique_ptr<ClusterModel>, 2> models;
  std::vector<std::unique_ptr<ActivityCounters>> core_counters;
};

}  // namespace rig
