// Which table port a register offset is. A register shadow asks at every register access, so the
// tables are searched in the order of their control registers.
#include <algorithm>

#include "q6isp/IspEngine/reg_config_layout.h"

namespace wire = q6isp::wire;

namespace reg_config {

std::optional<TablePort> TablePortOf(uint32_t offset) {
  // The table whose control register is the last at or below the offset: the offset is its
  // control register or its data port, or no port at all.
  const auto tables = wire::TablesByControl();
  if (offset > tables.back().control + 4) return std::nullopt;
  const auto above = std::ranges::upper_bound(tables, offset, {}, &wire::sTableControl::control);
  if (above == tables.begin()) return std::nullopt;
  const wire::sTableControl& row = *(above - 1);
  if (offset == row.control) return TablePort{row.table, Port::kControl};
  if (offset == row.control + 4) return TablePort{row.table, Port::kData};
  return std::nullopt;
}

}  // namespace reg_config
