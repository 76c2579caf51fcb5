// The indexed tables of one ISP register bank behind their two ports: a control word (entry
// index in bits 0-15, auto-increment in bit 16, component in bits 24-31, 0 meaning every
// component on a write and the first on a read) and a data port that moves one entry a access,
// wrapping at the component's entry count. A loss of power clears every table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rig::camera {

class TablePorts {
 public:
  /// The 144 tables of the register map.
  TablePorts();

  /// The value read when `offset` is a port; none for any other register.
  std::optional<uint32_t> Read(uint64_t offset);
  /// Whether `offset` is a port, which then took the value.
  bool Write(uint64_t offset, uint32_t value);
  void Reset();

  /// Every entry of every component, in table order.
  uint64_t Hash() const;
  /// Whether `offset` is a control or data port.
  bool IsPort(uint64_t offset) const;

 private:
  struct Table {
    uint32_t control;  ///< The control word's offset; the data port follows it.
    uint32_t entries;  ///< Of each component.
    uint32_t components;
    uint32_t index = 0;
    uint32_t increment = 0;
    uint32_t select = 0;
    std::vector<uint32_t> data;  ///< Component-major.
  };

  Table* TableAt(uint64_t offset, bool& data_port);
  void Advance(Table& table);

  std::vector<Table> tables_;
  /// For each register word, the table whose port it is, plus one; 0 for none.
  std::vector<uint8_t> table_of_word_;
};

}  // namespace rig::camera
