// Counter devices of the SoC's activity counters. Every read is control operation 10 with the
// argument group << 16 | index and a uint64_t out; save and restore are operations 4 and 5.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "kernel/dev/device.h"

namespace k4417pmp {

inline constexpr mrl_dev_operation kCounterRead = 10;
inline constexpr mrl_dev_operation kCounterConfigure = 9;

/// The argument of `kCounterRead`: which counter.
namespace counter_argument {
inline constexpr base::Field kGroup{.shift = 16, .width = 16};
inline constexpr base::Field kIndex{.shift = 0, .width = 16};
}  // namespace counter_argument

/// The answer to `kCounterRead` of a device whose `Read(group, index)` gives its counters.
template <typename Counters>
MRL_status AnswerCounterRead(const Counters& counters, mrl_argument argument, mrl_argument out) {
  auto* value = out.pointer<uint64_t>();
  if (value == nullptr) return MRL_ST_BAD_ARGUMENT;
  const uint32_t word = argument.number<uint32_t>();
  *value = counters.Read(static_cast<uint32_t>(counter_argument::kGroup.in(word)),
                         static_cast<uint32_t>(counter_argument::kIndex.in(word)));
  return MRL_ST_OK;
}

/// A 64-bit counter given as two 32-bit halves, the low one first: the high half is read before
/// and after the low one until it holds still.
inline uint64_t ReadCounterHalves(const hal::Window& window, uint64_t offset) {
  uint32_t high = window.read32(offset + 4);
  for (;;) {
    const uint32_t low = window.read32(offset);
    const uint32_t again = window.read32(offset + 4);
    if (again == high) return uint64_t{high} << 32 | low;
    high = again;
  }
}

/// A window of 64-bit counters that other devices read. Mapping failures leave it unmapped.
class PlainCounterWindow final : public mrl_device {
 public:
  constexpr explicit PlainCounterWindow(mrl_register_range range) : mrl_device(range) {}
  /// The 64-bit register at `offset`; 0 while unmapped.
  uint64_t Read64(uint64_t offset) const {
    return is_mapped() && offset + 8 <= register_range().size ? registers().read64(offset) : 0;
  }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
};

/// Register slot and shift of each index, for groups 0, 1 and 2.
struct AggregatorTables {
  static constexpr uint32_t kIndexes = 34;
  std::array<uint8_t, kIndexes> slot{};   ///< Group 0: register; groups 1-2: bits as below.
  std::array<uint8_t, kIndexes> shift{};  ///< Group 0 and the summed groups.
};

/// Combines sub-device 0 (group 0), slots 1-4 (group 1) and slots 5-12 (group 2).
class CounterAggregator final : public mrl_device {
 public:
  static constexpr uint32_t kSlots = 13;

  struct Config {
    std::array<PlainCounterWindow*, kSlots> sub_devices{};
    const AggregatorTables* group0 = nullptr;
    const AggregatorTables* group1 = nullptr;
    const AggregatorTables* group2 = nullptr;
    bool direct1 = false;
    bool direct2 = false;
  };

  constexpr explicit CounterAggregator(const Config& config) : config_(config) {}

  /// Where a counter of group 0 lies, found once for a reader that reads it every sample.
  struct Place {
    uint16_t offset;
    uint8_t shift;
    bool present;  ///< Clear: the counter reads 0.
  };
  Place Locate(uint32_t index) const {
    if (index >= AggregatorTables::kIndexes || config_.sub_devices[0] == nullptr ||
        config_.group0 == nullptr || config_.group0->shift[index] >= 64)
      return {};
    return {.offset = static_cast<uint16_t>(uint32_t{config_.group0->slot[index]} * 8),
            .shift = config_.group0->shift[index],
            .present = true};
  }
  /// Read(0, index) for the place of `index`.
  uint64_t ReadAt(Place place) const {
    return place.present ? config_.sub_devices[0]->Read64(place.offset) << place.shift : 0;
  }

  /// Group 0 is read on every device sample: inline, apart from the summed groups.
  uint64_t Read(uint32_t group, uint32_t index) const {
    return group == 0 ? ReadGroup0(index) : ReadSummed(group, index);
  }
  /// Group 1 has windows to sum: known after initialisation.
  bool has_group1() const { return count1_ != 0; }

  /// Counters that a reader reads together every sample, their places found once.
  struct Set {
    static constexpr uint32_t kMost = 8;
    std::array<uint8_t, kMost> indexes;
    std::array<uint8_t, kMost> offsets;  ///< In each summed window of group 2.
    uint8_t count;
    uint8_t group;
    uint8_t scaled;  ///< Bit j: the sum of counter j is scaled down by the number of windows.
    uint8_t end;     ///< Past the last offset: a window shorter than that reads as Read64 does.
    bool summed;     ///< Clear: each counter is read alone.
  };
  /// After initialisation; at most Set::kMost indexes.
  Set Locate(uint32_t group, std::span<const uint32_t> indexes) const;
  /// `values[j]` = Read(group, indexes[j]) of the set, with each summed window visited once.
  void ReadSet(const Set& set, std::span<uint64_t, Set::kMost> values) const;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  MRL_status Init();
  uint64_t ReadGroup0(uint32_t index) const {
    const PlainCounterWindow* base = config_.sub_devices[0];
    if (index >= AggregatorTables::kIndexes || base == nullptr || config_.group0 == nullptr)
      return 0;
    return base::ShiftLeft(base->Read64(uint64_t{config_.group0->slot[index]} * 8),
                           config_.group0->shift[index]);
  }
  uint64_t ReadSummed(uint32_t group, uint32_t index) const;

  Config config_;
  uint32_t count1_ = 0;
  uint32_t count2_ = 0;
  uint32_t log1_ = 0;
  uint32_t log2_ = 0;
};

}  // namespace k4417pmp
