// How the ISP's interrupt lines 32-94 fan out into interrupt sources (`eQeltInterruptSource`
// 0-76). Each line carries one or two sources; a source is pending while its status word holds
// bits of its mask (status & mask), and raises its line while those bits are also enabled.
// Several sources share one status word, each with bits of its own. A line's sources are
// served in the order of its row; the first unused entry of a row holds kEndOfLine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace q6isp::wire {

/// An interrupt source: 0-76 have a record; 77 and above none.
using eQeltInterruptSource = uint32_t;
inline constexpr unsigned kInterruptSourceCount = 77;
inline constexpr eQeltInterruptSource kEndOfLine = 78;
/// The sources that the configuration block's driver keeps handler lists and mask counts for
/// (0-98); those from kInterruptSourceCount on have no record, so nothing raises them.
inline constexpr unsigned kHandledSourceCount = 99;

inline constexpr unsigned kFirstIspLine = 32;
inline constexpr unsigned kIspLineCount = 63;
inline constexpr unsigned kSourcesPerLine = 6;

/// One source of a line: its status and enable words (offsets in the configuration block) and
/// its bits within them.
struct InterruptLineEntry {
  eQeltInterruptSource source;
  uint32_t status;
  uint32_t enable;
  uint32_t mask;
};
static_assert(sizeof(InterruptLineEntry) == 16);

struct InterruptLineRow {
  uint32_t line;
  InterruptLineEntry entries[kSourcesPerLine];
};
static_assert(sizeof(InterruptLineRow) == 100 && offsetof(InterruptLineRow, entries) == 4);

/// The record of one source, as the driver keeps it.
struct sInterruptSourceEntry {
  uint32_t line;
  uint32_t status;
  uint32_t enable;
  uint32_t mask;
};
static_assert(sizeof(sInterruptSourceEntry) == 16);

namespace interrupt_lines_detail {
constexpr InterruptLineRow Row(uint32_t line, std::initializer_list<InterruptLineEntry> used) {
  InterruptLineRow row{.line = line, .entries = {}};
  size_t n = 0;
  for (const InterruptLineEntry& entry : used) row.entries[n++] = entry;
  row.entries[n].source = kEndOfLine;
  return row;
}
}  // namespace interrupt_lines_detail

/// One row a line, lines 32-94 in order.
inline constexpr std::array<InterruptLineRow, kIspLineCount> interruptLineMap = [] {
  using interrupt_lines_detail::Row;
  return std::array<InterruptLineRow, kIspLineCount>{
      Row(32, {{0, 0x018, 0x014, 0x000000FF}, {1, 0x010, 0x00C, 0x7EFFFFFF}}),
      Row(33, {{2, 0x528, 0x524, 0x00000FEF}}),
      Row(34, {{3, 0x588, 0x584, 0x00000FEF}}),
      Row(35, {{4, 0x5E4, 0x5E0, 0x00000FEF}}),
      Row(36, {{5, 0x5FC, 0x5F8, 0x00000FEF}}),
      Row(37, {{6, 0x614, 0x610, 0x00000FEF}}),
      Row(38, {{7, 0x060, 0x05C, 0x7FFFFFFF}}),
      Row(39, {{8, 0x62C, 0x628, 0x000000FF}, {9, 0x654, 0x650, 0x0000001F}}),
      Row(40, {{10, 0x634, 0x630, 0x000000FF}, {11, 0x65C, 0x658, 0x0000001F}}),
      Row(41, {{12, 0x63C, 0x638, 0x000000FF}, {13, 0x664, 0x660, 0x0000001F}}),
      Row(42, {{14, 0x644, 0x640, 0x000000FF}, {15, 0x66C, 0x668, 0x0000001F}}),
      Row(43, {{16, 0x64C, 0x648, 0x000000FF}, {17, 0x674, 0x670, 0x0000001F}}),
      Row(44, {{18, 0x6DC, 0x6D8, 0x00000003}}),
      Row(45, {{19, 0x6DC, 0x6D8, 0x0000000C}}),
      Row(46, {{20, 0x6DC, 0x6D8, 0x00000030}}),
      Row(47, {{21, 0x6DC, 0x6D8, 0x000000C0}}),
      Row(48, {{22, 0x528, 0x524, 0x00000010}}),
      Row(49, {{23, 0x588, 0x584, 0x00000010}}),
      Row(50, {{24, 0x5E4, 0x5E0, 0x00000010}}),
      Row(51, {{25, 0x5FC, 0x5F8, 0x00000010}}),
      Row(52, {{26, 0x614, 0x610, 0x00000010}}),
      Row(53, {{27, 0x74C, 0x748, 0x000000FF}, {28, 0x088, 0x084, 0x003F0000}}),
      Row(54, {{29, 0x548, 0x544, 0x0000C000}}),
      Row(55, {{30, 0x5A8, 0x5A4, 0x0000C000}}),
      Row(56, {{31, 0x548, 0x544, 0xA0000000}}),
      Row(57, {{32, 0x5A8, 0x5A4, 0xA0000000}}),
      Row(58, {{33, 0x548, 0x544, 0x50000000}}),
      Row(59, {{34, 0x5A8, 0x5A4, 0x50000000}}),
      Row(60, {{35, 0x548, 0x544, 0x0F000000}}),
      Row(61, {{36, 0x5A8, 0x5A4, 0x0F000000}}),
      Row(62, {{37, 0x540, 0x53C, 0x00FF0000}}),
      Row(63, {{38, 0x5A0, 0x59C, 0x00FF0000}}),
      Row(64, {{39, 0x540, 0x53C, 0x0800FFFF}}),
      Row(65, {{40, 0x5A0, 0x59C, 0x0800FFFF}}),
      Row(66, {{41, 0x540, 0x53C, 0x04000000}}),
      Row(67, {{42, 0x5A0, 0x59C, 0x04000000}}),
      Row(68, {{43, 0x540, 0x53C, 0x01000000}}),
      Row(69, {{44, 0x5A0, 0x59C, 0x01000000}}),
      Row(70, {{45, 0x540, 0x53C, 0x02000000}}),
      Row(71, {{46, 0x5A0, 0x59C, 0x02000000}}),
      Row(72, {{47, 0x548, 0x544, 0x00380000}}),
      Row(73, {{48, 0x5A8, 0x5A4, 0x00380000}}),
      Row(74, {{49, 0x548, 0x544, 0x00420000}}),
      Row(75, {{50, 0x5A8, 0x5A4, 0x00420000}}),
      Row(76, {{51, 0x548, 0x544, 0x00840000}}),
      Row(77, {{52, 0x5A8, 0x5A4, 0x00840000}}),
      Row(78, {{53, 0x550, 0x54C, 0x000000FF}}),
      Row(79, {{54, 0x5B0, 0x5AC, 0x000000FF}}),
      Row(80, {{55, 0x548, 0x544, 0x00013800}, {56, 0x06C, 0x064, 0x00002800}}),
      Row(81, {{57, 0x5A8, 0x5A4, 0x00013800}, {58, 0x06C, 0x064, 0x00005000}}),
      Row(82, {{60, 0x6EC, 0x6E8, 0x00000003}, {59, 0x06C, 0x064, 0x00000200}}),
      Row(83, {{62, 0x6FC, 0x6F8, 0x00000003}, {61, 0x06C, 0x064, 0x00000400}}),
      Row(84, {{63, 0x078, 0x074, 0x7FFFFFFF}, {64, 0x088, 0x084, 0x0000FFFF}}),
      Row(85, {{65, 0x06C, 0x064, 0x01FF81FF}, {66, 0x070, 0x068, 0x0000FFFF}}),
      Row(86, {{67, 0x094, 0x08C, 0x003FFFFF}, {68, 0x098, 0x090, 0x00003FFF}}),
      Row(87, {{69, 0x7DC, 0x7D8, 0x000000FF}}),
      Row(88, {{70, 0x080, 0x07C, 0x0000000F}}),
      Row(89, {{71, 0x0A0, 0x09C, 0x00000003}}),
      Row(90, {{72, 0x6CC, 0x6C8, 0x00000003}}),
      Row(91, {{73, 0x6CC, 0x6C8, 0x0000000C}}),
      Row(92, {{74, 0x6CC, 0x6C8, 0x00000030}}),
      Row(93, {{75, 0x6CC, 0x6C8, 0x000000C0}}),
      Row(94, {{76, 0x6CC, 0x6C8, 0x00000300}}),
  };
}();

/// What a source's record holds until the line map fills it.
inline constexpr sInterruptSourceEntry kNoRecord{0xFFFF, 0, 0, 0};

/// The record of every source 0-76, filled from the line map.
inline constexpr std::array<sInterruptSourceEntry, kInterruptSourceCount> interruptSourceRecords =
    [] {
      std::array<sInterruptSourceEntry, kInterruptSourceCount> records{};
      records.fill(kNoRecord);
      for (const InterruptLineRow& row : interruptLineMap) {
        for (const InterruptLineEntry& entry : row.entries) {
          if (entry.source == kEndOfLine) break;
          records[entry.source] = {row.line, entry.status, entry.enable, entry.mask};
        }
      }
      return records;
    }();

/// The line and words of `source`, or nothing for a source without a record.
constexpr std::optional<sInterruptSourceEntry> SourceEntry(eQeltInterruptSource source) {
  if (source >= kInterruptSourceCount) return std::nullopt;
  const sInterruptSourceEntry& record = interruptSourceRecords[source];
  if (record.line == kNoRecord.line) return std::nullopt;
  return record;
}

/// The row of an ISP line (32-94).
constexpr const InterruptLineRow* LineRow(unsigned line) {
  if (line < kFirstIspLine || line >= kFirstIspLine + kIspLineCount) return nullptr;
  return &interruptLineMap[line - kFirstIspLine];
}

}  // namespace q6isp::wire
