#include "k4417pmp/pmp/counters/counters.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace k4417pmp {
namespace {

constexpr uint32_t kFirstGroup1 = 1, kGroup1Slots = 4;
constexpr uint32_t kFirstGroup2 = 5, kGroup2Slots = 8;
constexpr uint32_t kDirectIndexFrom = 4;

}  // namespace

MRL_status PlainCounterWindow::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  if (operation == MRL_DEV_INIT) {
    // A window that cannot be mapped stays empty: its reads give 0.
    if (!is_mapped() && register_range().base) static_cast<void>(MapRegisters());
    return MRL_ST_OK;
  }
  return IgnoreCommon(operation);
}

MRL_status CounterAggregator::Init() {
  if (config_.sub_devices[0] != nullptr)
    static_cast<void>(config_.sub_devices[0]->Control(MRL_DEV_INIT));
  auto count = [this](uint32_t first, uint32_t slots) {
    uint32_t n = 0;
    while (n < slots && config_.sub_devices[first + n] != nullptr) {
      static_cast<void>(config_.sub_devices[first + n]->Control(MRL_DEV_INIT));
      ++n;
    }
    return n;
  };
  count1_ = count(kFirstGroup1, kGroup1Slots);
  count2_ = count(kFirstGroup2, kGroup2Slots);
  log1_ = count1_ > 1 ? base::FloorLog2(count1_) : 0;
  log2_ = count2_ > 1 ? base::FloorLog2(count2_) : 0;
  return MRL_ST_OK;
}

uint64_t CounterAggregator::ReadSummed(uint32_t group, uint32_t index) const {
  if (index >= AggregatorTables::kIndexes) return 0;
  switch (group) {
    case 1: {
      if (count1_ == 0 || config_.group1 == nullptr) return 0;
      const uint8_t slot = config_.group1->slot[index];
      if (config_.direct1) {
        const uint32_t which = (slot >> 6) % count1_;
        return base::ShiftLeft(
            config_.sub_devices[kFirstGroup1 + which]->Read64(uint64_t{slot & 0x3Fu} * 8), log1_);
      }
      uint64_t sum = 0;
      for (uint32_t i = 0; i < count1_; ++i)
        sum += config_.sub_devices[kFirstGroup1 + i]->Read64(uint64_t{slot & 0x3Fu} * 8);
      return base::ShiftLeft(sum, config_.group1->shift[index]);
    }
    case 2: {
      if (count2_ == 0 || config_.group2 == nullptr) return 0;
      const uint8_t slot = config_.group2->slot[index];
      if (config_.direct2) {
        const uint32_t which = (slot >> 5) % count2_;
        const uint64_t value =
            config_.sub_devices[kFirstGroup2 + which]->Read64(uint64_t{slot & 0x1Fu} * 8);
        return index < kDirectIndexFrom ? base::ShiftLeft(value, log2_) : value;
      }
      uint64_t sum = 0;
      for (uint32_t i = 0; i < count2_; ++i)
        sum += config_.sub_devices[kFirstGroup2 + i]->Read64(uint64_t{slot & 0x1Fu} * 8);
      return index >= kDirectIndexFrom ? base::ShiftRight(sum, log2_) : sum;
    }
    default:
      return 0;
  }
}

CounterAggregator::Set CounterAggregator::Locate(uint32_t group,
                                                 std::span<const uint32_t> indexes) const {
  Set set{};
  set.count = static_cast<uint8_t>(std::min<size_t>(indexes.size(), Set::kMost));
  set.group = static_cast<uint8_t>(group);
  bool in_range = true;
  for (uint32_t j = 0; j < set.count; ++j) {
    in_range = in_range && indexes[j] < AggregatorTables::kIndexes;
    set.indexes[j] = static_cast<uint8_t>(std::min<uint32_t>(indexes[j], 0xFF));
  }
  set.summed =
      group == 2 && !config_.direct2 && count2_ != 0 && config_.group2 != nullptr && in_range;
  if (!set.summed) return set;
  for (uint32_t j = 0; j < set.count; ++j) {
    set.offsets[j] = static_cast<uint8_t>((config_.group2->slot[indexes[j]] & 0x1Fu) * 8);
    set.end = std::max<uint8_t>(set.end, set.offsets[j] + 8);
    if (indexes[j] >= kDirectIndexFrom) set.scaled |= 1u << j;
  }
  return set;
}

void CounterAggregator::ReadSet(const Set& set, std::span<uint64_t, Set::kMost> values) const {
  if (!set.summed) {
    for (uint32_t j = 0; j < set.count; ++j) values[j] = Read(set.group, set.indexes[j]);
    return;
  }
  std::array<uint64_t, Set::kMost> sums{};
  for (uint32_t i = 0; i < count2_; ++i) {
    const PlainCounterWindow& window = *config_.sub_devices[kFirstGroup2 + i];
    // An unmapped window, or one too short for a slot, reads 0 as in Read64.
    if (!window.is_mapped() || set.end > window.register_range().size) {
      for (uint32_t j = 0; j < set.count; ++j) sums[j] += window.Read64(set.offsets[j]);
      continue;
    }
    const hal::Window registers = window.registers();
    for (uint32_t j = 0; j < set.count; ++j) sums[j] += registers.read64(set.offsets[j]);
  }
  for (uint32_t j = 0; j < set.count; ++j)
    values[j] = (set.scaled >> j) & 1 ? base::ShiftRight(sums[j], log2_) : sums[j];
}

MRL_status CounterAggregator::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                        mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case kCounterRead:
      return AnswerCounterRead(*this, argument, out);
    default:
      return IgnoreCommon(operation);
  }
}

}  // namespace k4417pmp
