#include "rig/devices/camera/table_ports.h"

#include <algorithm>

#include "q6isp/IspEngine/wire/register_map.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

constexpr uint32_t kIndexMask = 0xFFFF, kIncrementBit = 1u << 16;
constexpr unsigned kSelectShift = 24;

}  // namespace

TablePorts::TablePorts() : portOf_(wire::kBankSize / 4, -1) {
  for (const wire::sTableDesc& row : wire::Tables()) {
    const auto number = static_cast<int16_t>(tables_.size());
    tables_.push_back({.control = row.control,
                       .entries = row.entries,
                       .components = row.components,
                       .data = std::vector<uint32_t>(size_t{row.entries} * row.components)});
    portOf_.at(row.control / 4) = number;
    portOf_.at(row.control / 4 + 1) = number;
  }
}

void TablePorts::Write(uint32_t offset, uint32_t value) {
  if (offset / 4 >= portOf_.size() || portOf_[offset / 4] < 0) return;
  Table& table = tables_[static_cast<size_t>(portOf_[offset / 4])];
  if (offset == table.control) {
    table.index = value & kIndexMask;
    table.increment = (value & kIncrementBit) != 0;
    table.select = value >> kSelectShift;
  } else {
    DataWrite(table, value);
  }
}

void TablePorts::DataWrite(Table& table, uint32_t value) {
  if (table.index < table.entries) {
    for (uint32_t k = 0; k < table.components; ++k) {
      if (table.select == 0 || table.select == k + 1) {
        table.data[size_t{k} * table.entries + table.index] = value;
      }
    }
  }
  if (table.increment) table.index = table.index + 1 >= table.entries ? 0 : table.index + 1;
}

uint32_t TablePorts::Entry(uint32_t table, uint32_t component, uint32_t entry) const {
  if (table >= tables_.size()) return 0;
  const Table& row = tables_[table];
  if (component >= row.components || entry >= row.entries) return 0;
  return row.data[size_t{component} * row.entries + entry];
}

void TablePorts::Clear() {
  for (Table& table : tables_) {
    std::fill(table.data.begin(), table.data.end(), 0u);
    table.index = 0;
    table.increment = false;
    table.select = 0;
  }
}

}  // namespace rig::camera
