// The counter groups of the engine's digital power estimator (DPE): each group has an enable
// register and blocks of consecutive 32-bit counters, which lose their values with the engine's
// power. Offsets are from the group's base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ombrelfw/wire/engine_model.h"

namespace ombrel::dpe {

inline constexpr uint64_t kEstimatorBase = wire::kEstimatorBase;
inline constexpr uint64_t kSystemBase = 0x2'6B8F'0000;
inline constexpr uint64_t kLeeControl = 0x2'6B8F'4000;
/// Registers of the estimator's own switches, beside the system group.
inline constexpr uint64_t kDpeControl = kSystemBase, kPptControl = kSystemBase + 4;

struct Block {
  uint16_t offset;  ///< Of the first counter.
  uint16_t count;
};

struct Group {
  const char* name;
  uint64_t base;
  uint16_t enableOffset;
  uint16_t enableValue;
  std::span<const Block> blocks;
  uint16_t counters;
};

/// The groups, in the order in which they are saved.
enum GroupIndex : size_t { kEstPerfGroup, kEstPerfNzGroup, kPptPerfGroup, kSysEstPerfGroup };
extern const Group kGroups[4];
inline constexpr size_t kTotalCounters = 242;

}  // namespace ombrel::dpe
