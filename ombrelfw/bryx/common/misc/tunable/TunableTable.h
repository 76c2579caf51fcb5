// A table of tunable register settings: masked writes into one register block, kept as constant
// data in the image. Writing an entry sets the masked bits: new = value | (old & ~mask).
#pragma once

#include <cstddef>
#include <cstdint>

struct sTunableEntry {
  uint32_t offset;  ///< From the block's base, in bytes.
  uint32_t mask;
  uint32_t value;
};
static_assert(sizeof(sTunableEntry) == 12);

struct sTunableTable {
  const char* name;
  uint64_t base;  ///< Physical address of the register block.
  const sTunableEntry* entries;
  uint32_t count;

  /// Bytes from the base to the end of the last register the table names.
  uint64_t extent() const {
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (entries[i].offset + 4u > end) end = entries[i].offset + 4u;
    }
    return end;
  }
};

/// `tunableVersionType`.
enum tunableVersionType : uint32_t {
  kTunableVersion0 = 0,
  kTunableVersion1 = 1,
  kTunableVersion3 = 3,
};

/// The tables of one tunable version in the order they are written, t0 to t5; null where the
/// version has none.
struct sQ8TunableSet {
  static constexpr size_t kTables = 6;
  const sTunableTable* tables[kTables];
};

/// The tables that this firmware carries for `version`; all null for tunable version 3.
sQ8TunableSet Q8TunableSetGet(tunableVersionType version);
