// The indexed tables of one ISP register bank, as their control registers and data ports fill
// them: a control word gives the index (bits 0-15), auto-increment (bit 16) and the component
// (bits 24-31, 0 = all of them on a write); each data write stores one entry and, with
// auto-increment, moves to the next, wrapping at the table's count. A bank answers data-port reads
// from here (component 0 reading the first), moving the index as a write does, and control reads
// with the index where it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rig::camera {

class TablePorts {
 public:
  TablePorts();

  /// A write that reached the bank.
  void Write(uint32_t offset, uint32_t value);
  /// The answer of a port, which moves a data port's index; none for any other register.
  std::optional<uint32_t> Read(uint32_t offset);
  /// Whether `offset` is a control register or a data port.
  bool IsPort(uint32_t offset) const;
  /// Every entry of every table, in order.
  uint64_t Hash() const;
  /// Entry `entry` of component `component` (from 0) of table `table`; 0 outside it.
  uint32_t Entry(uint32_t table, uint32_t component, uint32_t entry) const;
  /// Back to all zeros, as after a loss of power.
  void Clear();

 private:
  struct Table {
    uint32_t control;
    uint32_t entries;
    uint32_t components;
    uint32_t index = 0;
    bool increment = false;
    uint32_t select = 0;
    /// Component-major; empty, and read as zeros, until an entry is first written.
    std::vector<uint32_t> data;
  };

  void DataWrite(Table& table, uint32_t value);
  static void Advance(Table& table);
  /// The table whose control register or data port the word at `offset` is, or -1.
  static int16_t PortOf(uint32_t offset);

  std::vector<Table> tables_;
};

}  // namespace rig::camera
