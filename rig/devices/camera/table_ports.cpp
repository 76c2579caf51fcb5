/*
 * Looks an offset up in a map shared by all banks to get the number of its table; the table's own
 * index, increment flag and component choice then decide which entry a data access touches.
 * Control writes set that cursor, and with auto-increment data writes and data reads both move it,
 * so the order of accesses matters. Entries get memory on the first write in range, and a table
 * without memory reads and hashes as zeros.
 */
#include "rig/devices/camera/table_ports.h"

#include <algorithm>

#include "q6isp/IspEngine/wire/register_map.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

constexpr uint32_t kIndexMask = 0xFFFF, kIncrementBit = 1u << 16;
constexpr unsigned kSelectShift = 24;

/// The table of each word of a bank whose control register or data port it is, or -1: the same
/// for every bank, so made once, from the map.
class PortIndex {
 public:
  PortIndex() : tableOf_(wire::kBankSize / 4, -1) {
    int16_t number = 0;
    for (const wire::sTableDesc& row : wire::Tables()) {
      tableOf_.at(row.control / 4) = number;
      // The data port is the word right after the control register.
      tableOf_.at(row.control / 4 + 1) = number;
      ++number;
    }
  }
  int16_t TableOf(uint32_t offset) const {
    return offset / 4 < tableOf_.size() ? tableOf_[offset / 4] : int16_t{-1};
  }

 private:
  std::vector<int16_t> tableOf_;
};

}  // namespace

TablePorts::TablePorts() {
  tables_.reserve(wire::Tables().size());
  for (const wire::sTableDesc& row : wire::Tables()) {
    tables_.push_back(
        {.control = row.control, .entries = row.entries, .components = row.components});
  }
}

int16_t TablePorts::PortOf(uint32_t offset) {
  // Built on the first call and shared by every TablePorts; its numbers index tables_ because both
  // are filled in the order of wire::Tables().
  static const PortIndex index;
  return index.TableOf(offset);
}

void TablePorts::Write(uint32_t offset, uint32_t value) {
  const int16_t port = PortOf(offset);
  if (port < 0) return;
  Table& table = tables_[static_cast<size_t>(port)];
  if (offset == table.control) {
    table.index = value & kIndexMask;
    table.increment = (value & kIncrementBit) != 0;
    table.select = value >> kSelectShift;
  } else {
    DataWrite(table, value);
  }
}

void TablePorts::DataWrite(Table& table, uint32_t value) {
  // Past the table's end the value is dropped, but the index still advances, which with
  // auto-increment brings it back to 0.
  if (table.index < table.entries) {
    if (table.data.empty()) table.data.resize(size_t{table.entries} * table.components);
    for (uint32_t k = 0; k < table.components; ++k) {
      // Select 0 writes all components and select 2 only component 1: with 256 entries and index 5
      // that is data[261].
      if (table.select == 0 || table.select == k + 1) {
        table.data[size_t{k} * table.entries + table.index] = value;
      }
    }
  }
  Advance(table);
}

void TablePorts::Advance(Table& table) {
  if (table.increment) table.index = table.index + 1 >= table.entries ? 0 : table.index + 1;
}

bool TablePorts::IsPort(uint32_t offset) const { return PortOf(offset) >= 0; }

std::optional<uint32_t> TablePorts::Read(uint32_t offset) {
  // Only aligned offsets answer; TableOf alone would map offset + 1 to the same word.
  const int16_t port = offset % 4 == 0 ? PortOf(offset) : int16_t{-1};
  if (port < 0) return std::nullopt;
  Table& table = tables_[static_cast<size_t>(port)];
  if (offset == table.control) {
    return table.index | (table.increment ? kIncrementBit : 0) | table.select << kSelectShift;
  }
  const uint32_t component = table.select == 0 ? 0 : table.select - 1;
  const uint32_t value = Entry(static_cast<uint32_t>(port), component, table.index);
  Advance(table);
  return value;
}

uint64_t TablePorts::Hash() const {
  uint64_t hash = 0xCBF2'9CE4'8422'2325;  // FNV-1a over every entry's bytes.
  for (const Table& table : tables_) {
    const size_t count = size_t{table.entries} * table.components;
    for (size_t k = 0; k < count; ++k) {
      // An unwritten table hashes like one full of zeros, so whether memory was allocated does not
      // show.
      const uint32_t entry = table.data.empty() ? 0 : table.data[k];
      for (unsigned byte = 0; byte < 4; ++byte) {
        hash ^= entry >> (8 * byte) & 0xFF;
        hash *= 0x100'0000'01B3;
      }
    }
  }
  return hash;
}

uint32_t TablePorts::Entry(uint32_t table, uint32_t component, uint32_t entry) const {
  if (table >= tables_.size()) return 0;
  const Table& row = tables_[table];
  if (component >= row.components || entry >= row.entries || row.data.empty()) return 0;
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
