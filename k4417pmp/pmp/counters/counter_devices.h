// The counter devices that stand alone: scaled, sum, extended (64 bits kept across sleep), paired
// and energy counters. Each answers the common operations: initialise maps its window; 4 and 5
// save and restore around sleep, for the counter that the argument (group << 16 | index) names;
// 9 configures (nothing here); kCounterRead reads. Reads of an unmapped window give 0.
//
// Counters that the hardware resets in sleep keep counting across it through a base per index:
// the value that was saved is added to the base, and taken out again when the counter turns out
// to have kept counting.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/dev/device.h"

namespace k4417pmp {

/// One 64-bit register at a fixed offset, scaled: s > 0 divides, s < 0 multiplies by -s, 0 divides
/// by 10,000.
class ScaledCounter final : public mrl_device {
 public:
  constexpr ScaledCounter(mrl_register_range range, uint32_t offset, int32_t scale)
      : mrl_device(range), offset_(offset), scale_(scale) {}

  uint64_t Read() const;
  /// The counting register in the window.
  uint32_t offset() const { return offset_; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;

  uint32_t offset_;
  int32_t scale_;
};

/// Five groups of 64-bit registers, each the sum of `count` registers `stride` bytes apart.
class SumCounter final : public mrl_device {
 public:
  static constexpr uint32_t kFirstIndex = 1, kLastIndex = 5;
  struct Layout {
    std::array<uint16_t, kLastIndex + 1> starts{};  ///< Indexes 1-5.
    uint16_t count = 0;
    uint16_t stride = 0;  ///< Bytes; 0 means 64.
  };
  constexpr SumCounter(mrl_register_range range, const Layout& layout)
      : mrl_device(range), layout_(layout) {}

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;

  Layout layout_;
};

/// The save policy of an extended counter.
struct KeepPolicy {
  /// Set: the counter keeps its value in sleep, and group 0 reads it without its base.
  bool persistent = false;
  /// With `persistent`: group 1 holds what was counted before each reset, and group 0 adds it.
  bool accumulate = false;
};

/// 64-bit counters read as two 32-bit halves, value = raw / d (d > 0) or raw x -d (d <= 0).
class ExtendedCounter : public mrl_device {
 public:
  static constexpr uint32_t kMostIndexes = 8;
  struct Layout {
    std::array<uint32_t, kMostIndexes> offsets{};
    uint32_t count = 1;
    int32_t divisor = 1;
    KeepPolicy policy{};
  };
  constexpr ExtendedCounter(mrl_register_range range, const Layout& layout)
      : mrl_device(range), layout_(layout) {}

  /// Group 0: the counter with its base; group 1: the base alone.
  uint64_t Read(uint32_t group, uint32_t index) const;
  /// The register of counter `index` in the window.
  uint32_t offset(uint32_t index) const {
    return index < layout_.count ? layout_.offsets[index] : 0;
  }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  uint64_t Value(uint32_t index) const;
  void Save(uint32_t group, uint32_t index);
  void Restore(uint32_t group, uint32_t index);

  Layout layout_;
  std::array<uint64_t, kMostIndexes> bases_{};
  uint64_t kept_ = 0;
};

/// The energy counter of one power node: an extended counter of one index.
class EnergyCounter final : public ExtendedCounter {
 public:
  constexpr EnergyCounter(mrl_register_range range, uint32_t offset, int32_t divisor,
                          KeepPolicy policy = {})
      : ExtendedCounter(range,
                        {.offsets = {offset}, .count = 1, .divisor = divisor, .policy = policy}) {}
};

/// The energy counters of a device's power nodes: counter s is the node with sub-node number s,
/// of the hub kind that `kinds[s]` names. Group 1 (argument 0x10000 | s) reads what was kept
/// while the device was off.
class NodeEnergyCounters final : public ExtendedCounter {
 public:
  /// What the host needs to turn the counters into energy; it gets them unchanged.
  struct Description {
    uint32_t value = 0;
    uint8_t first = 0;
    uint8_t second = 0;
  };
  constexpr NodeEnergyCounters(mrl_register_range range, const Layout& layout,
                               const std::array<uint8_t, kMostIndexes>& kinds,
                               const Description& description)
      : ExtendedCounter(range, layout), kinds_(kinds), description_(description) {}

  uint8_t kind(uint32_t sub_node) const { return sub_node < kMostIndexes ? kinds_[sub_node] : 0; }
  const Description& description() const { return description_; }

 private:
  std::array<uint8_t, kMostIndexes> kinds_;
  Description description_;
};

/// Two counters A and B of one device, each kept across sleep with an offset of its own.
class PairedCounter final : public mrl_device {
 public:
  struct Layout {
    std::array<uint32_t, 2> offsets{};
    int32_t divisor = 1;
    bool persistent = false;  ///< The counters keep counting in sleep: no offsets are added.
  };
  constexpr PairedCounter(mrl_register_range range, const Layout& layout)
      : mrl_device(range), layout_(layout) {}

  /// Group 0: counter `index` (0 A, 1 B); group 1: its offset; group 2: A plus B with offsets.
  uint64_t Read(uint32_t group, uint32_t index) const;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  uint64_t Value(uint32_t which) const;

  Layout layout_;
  std::array<uint64_t, 2> kept_{};
  std::array<uint64_t, 2> offsets_{};
};

}  // namespace k4417pmp
