// One network's output table, as the AI-camera filter keeps it per channel and the algorithm
// container reads it: where the network's outputs lie in its output buffer.
#pragma once

#include <cstddef>
#include <cstdint>

struct sCIspSymbolEntry {
  char name[32];    ///< Left empty.
  uint32_t size;    ///< Bytes.
  uint32_t offset;  ///< Bytes from the table's base.
};
static_assert(sizeof(sCIspSymbolEntry) == 40);

struct sCIspSymbolBuffer {
  static constexpr uint32_t kMaxEntries = 42;

  uint64_t base;       ///< CPU address of the output buffer; 0 when the network did not run.
  uint32_t totalSize;  ///< Bytes of the output buffer.
  uint32_t count;      ///< Entries in use.
  sCIspSymbolEntry entries[kMaxEntries];
};
static_assert(sizeof(sCIspSymbolBuffer) == 1696 && offsetof(sCIspSymbolBuffer, entries) == 16);
