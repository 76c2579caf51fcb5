// The size of a layer's row table, for the steps that report it: bytes | rows << 32. The base
// layer's table is measured in a file of its own, apart from the Q4 and Q8 layers' records.
#pragma once

#include <cstdint>

namespace pf_rows {

template <typename Table>
constexpr uint64_t TableSize(const Table& table) {
  return sizeof(table) | uint64_t{table.size()} << 32;
}

/// The base layer's table.
uint64_t BaseTable();

}  // namespace pf_rows
