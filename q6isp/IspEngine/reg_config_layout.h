// What the register shadow's files share: where a table's components lie in its buffer, and
// which table a port register belongs to. A table buffer holds a 16-byte header, then each
// component's entries followed by four spare words, so component k starts (entries + 4) words
// after the first.
#pragma once

#include <cstdint>
#include <optional>

#include "q6isp/IspEngine/wire/register_map.h"

namespace reg_config {

inline constexpr uint32_t kTableHeaderBytes = 16;
/// Control words: index in bits 0-15, auto-increment in bit 16, component in bits 24-31.
inline constexpr uint32_t kIndexMask = 0xFFFF, kIncrement = 0x1'0000;
inline constexpr unsigned kSelectShift = 24;
/// The control word that rewinds a table with one component, and component 1 of the others.
inline constexpr uint32_t kRewindOne = 0x1'0000, kRewindFirst = 0x101'0000;

inline const q6isp::wire::sTableDesc& Table(uint32_t table) { return q6isp::wire::Tables()[table]; }
/// Words from one component's first entry to the next's.
inline uint32_t ComponentStride(const q6isp::wire::sTableDesc& row) { return row.entries + 4; }
/// Bytes of a table's data, from its first entry to the last of its last component. Tables whose
/// stated size is short of their entries still get room for all of them.
inline uint32_t DataBytes(const q6isp::wire::sTableDesc& row) {
  return (row.components * ComponentStride(row) - 4) * 4;
}
/// One table pool item: the header and the data, in whole 64-byte lines.
inline uint32_t ItemBytes(const q6isp::wire::sTableDesc& row) {
  return (kTableHeaderBytes + DataBytes(row) + 63) & ~63u;
}
inline uint32_t RewindWord(const q6isp::wire::sTableDesc& row) {
  return row.components == 1 ? kRewindOne : kRewindFirst;
}

/// The control word that selects component `k` (from 0) from its first entry, with increment.
inline uint32_t ComponentControl(const q6isp::wire::sTableDesc& row, uint32_t k) {
  return row.components == 1 ? kIncrement : kIncrement | (k + 1) << kSelectShift;
}

enum class Port : uint8_t { kControl, kData };
struct TablePort {
  uint32_t table;
  Port port;
};
/// The table whose control register or data port `offset` is.
std::optional<TablePort> TablePortOf(uint32_t offset);

}  // namespace reg_config
