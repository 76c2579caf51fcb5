// The translation tables: two levels over a 36-bit space, with 16 KiB pages in 32 MiB slots. They
// are built once from a fixed map; afterwards only the access to what they map changes.
#pragma once

#include <cstdint>
#include <span>

#include "base/units.h"
#include "hal/address.h"

namespace bsp {

inline constexpr uint64_t kPageSize = 16 * base::kKiB;

enum class MemoryType : uint32_t { kNoAccess = 0, kUncached = 1, kCached = 2, kDevice = 5 };

/// Addresses and size are whole pages.
struct MapEntry {
  hal::BusAddress physical;
  hal::Address address;
  uint64_t size;
  bool executable = false;
  /// Whether a slot that it has alone may be mapped as one block.
  bool blocks = true;
  MemoryType type;
};

}  // namespace bsp

/// Builds the tables for the camera board's map and turns the MMU and the caches on.
void BSP_mmu_init(bool page_wiring);

/// The same for any map, in which the first entry to reach a page decides it. A malformed map, or
/// no memory for the tables, stops the processor.
void MMUInit(std::span<const bsp::MapEntry> map);

/// Gives the entry's pages its attributes; where they lead stays. 0, or -1 outside the map.
int MMUReconfigure(const bsp::MapEntry& entry);

/// Where the tables send `address`, accessible or not; 0 outside the map.
hal::BusAddress MMUPhysicalAddress(hal::Address address);
