#include "rig/devices/camera/table_ports.h"

#include <algorithm>

#include "q6isp/IspEngine/wire/register_map.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

constexpr uint32_t kIndexMask = 0xFFFF;
constexpr unsigned kIncrementBit = 16, kSelectShift = 24;

}  // namespace

TablePorts::TablePorts() : table_of_word_(wire::kBankSize / 4, 0) {
  for (const wire::sTableDesc& row : wire::Tables()) {
    Table table{.control = row.control, .entries = row.entries, .components = row.components};
    table.data.assign(size_t{row.entries} * row.components, 0);
    table_of_word_.at(row.control / 4) = static_cast<uint8_t>(tables_.size() + 1);
    table_of_word_.at(row.control / 4 + 1) = static_cast<uint8_t>(tables_.size() + 1);
    tables_.push_back(std::move(table));
  }
}

bool TablePorts::IsPort(uint64_t offset) const {
  return offset / 4 < table_of_word_.size() && table_of_word_[offset / 4] != 0;
}

TablePorts::Table* TablePorts::TableAt(uint64_t offset, bool& data_port) {
  if (offset % 4 != 0 || !IsPort(offset)) return nullptr;
  Table& table = tables_[table_of_word_[offset / 4] - 1];
  data_port = offset == table.control + 4;
  return &table;
}

void TablePorts::Advance(Table& table) {
  if (table.increment != 0) table.index = table.index + 1 >= table.entries ? 0 : table.index + 1;
}

std::optional<uint32_t> TablePorts::Read(uint64_t offset) {
  bool data_port = false;
  Table* table = TableAt(offset, data_port);
  if (table == nullptr) return std::nullopt;
  if (!data_port) {
    return table->index | table->increment << kIncrementBit | table->select << kSelectShift;
  }
  const uint32_t component = table->select == 0 ? 0 : table->select - 1;
  uint32_t value = 0;
  if (component < table->components && table->index < table->entries)
    value = table->data[size_t{component} * table->entries + table->index];
  Advance(*table);
  return value;
}

bool TablePorts::Write(uint64_t offset, uint32_t value) {
  bool data_port = false;
  Table* table = TableAt(offset, data_port);
  if (table == nullptr) return false;
  if (!data_port) {
    table->index = (value & kIndexMask) % std::max(table->entries, 1u);
    table->increment = value >> kIncrementBit & 1;
    table->select = value >> kSelectShift;
    return true;
  }
  for (uint32_t component = 0; component < table->components; ++component) {
    if (table->select == 0 || table->select == component + 1)
      table->data[size_t{component} * table->entries + table->index] = value;
  }
  Advance(*table);
  return true;
}

void TablePorts::Reset() {
  for (Table& table : tables_) {
    std::ranges::fill(table.data, 0);
    table.index = table.increment = table.select = 0;
  }
}

uint64_t TablePorts::Hash() const {
  uint64_t hash = 0xCBF2'9CE4'8422'2325;  // FNV-1a over every entry's bytes.
  for (const Table& table : tables_) {
    for (const uint32_t entry : table.data) {
      for (unsigned byte = 0; byte < 4; ++byte) {
        hash ^= entry >> (8 * byte) & 0xFF;
        hash *= 0x100'0000'01B3;
      }
    }
  }
  return hash;
}

}  // namespace rig::camera
