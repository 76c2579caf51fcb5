// Synthetic defaults of the colour-processing block, standing in for the maker's list: every
// register of the block's two ranges is 0 but for the rows below, the 3-D look-up table is the
// identity (17 nodes a colour, 12 bits), gamma and the weight-mix curves are linear, the luma
// sharpening and SBM tables hold their stated constants, the other loadable tables are rewound,
// and the block's memory-configuration records are cleared. Each table gets one data write more
// than it has entries, which wraps to entry 0 and writes it again; the back half's tables are
// rewound after loading. Replacing the list touches no code.
#include "q6isp/IspEngine/driver/Q8/clr_proc_defaults.h"

#include <iterator>

namespace clr_proc {
namespace {

struct Row {
  uint32_t offset;
  uint32_t value;
};

/// Registers whose defaults are not 0.
constexpr Row kRegisterRows[] = {
    {0x68004, 0x0252'0420},  // input 1056 x 594
    {0x68038, 0x002C'AA02}, {0x68098, 0x0200'0000}, {0x6809C, 0x02AA'AAAB},
    {0x680A0, 0x0006'0008},  // LTM grid 8 x 6
    {0x68110, 0x8000},      {0x68114, 0x2'0000},    {0x68118, 0x2'0000},
    {0x682A4, 1},           {0x6855C, 1},           {0x6C000, 0x0252'0420},
    {0x6C004, 0x04A4'0840},  // output 2112 x 1188
    {0x6C008, 9},           {0x6C054, 0x4C3},       {0x6C0BC, 0x5E},
    {0x6C1A8, 0xC'0000},    {0x6C1F8, 1},           {0x6C224, 1},
    {0x6C254, 0x1'0000},    {0x6C278, 1},           {0x6C408, 0xF},
};

struct Range {
  uint32_t first;
  uint32_t last;
};
constexpr Range kRegisterRanges[] = {{0x68000, 0x685E8}, {0x6C000, 0x6C41C}};

enum class Fill : uint8_t { kNone, kRamp, kClut, kZero, kYSHLevel, kYSHLumaGain, kSBMReciprocal };

struct Table {
  uint32_t control;  ///< The data port is the next word.
  uint32_t entries;
  uint32_t components;
  Fill fill;
  bool rewindAfter;
};
constexpr Table kTables[] = {
    {0x68064, 257, 1, Fill::kRamp, false},   {0x680A4, 257, 1, Fill::kRamp, false},
    {0x680F8, 81, 1, Fill::kNone, false},    {0x68234, 1024, 1, Fill::kNone, false},
    {0x6833C, 4913, 3, Fill::kClut, false},  {0x68344, 65, 1, Fill::kNone, false},
    {0x683D0, 257, 3, Fill::kRamp, false},   {0x68408, 1024, 1, Fill::kNone, false},
    {0x685D0, 65, 1, Fill::kNone, false},    {0x6C04C, 35, 1, Fill::kSBMReciprocal, true},
    {0x6C074, 257, 1, Fill::kRamp, true},    {0x6C1C0, 129, 1, Fill::kZero, true},
    {0x6C1CC, 65, 1, Fill::kYSHLevel, true}, {0x6C1D8, 65, 1, Fill::kYSHLumaGain, true},
    {0x6C248, 768, 1, Fill::kNone, false},
};

/// The block's memory-configuration records in section 0x23, cleared word by word.
constexpr Range kMemoryConfigRanges[] = {{0x948D8, 0x949C8}, {0x94F9C, 0x950C4}};

constexpr uint32_t kIncrement = 0x1'0000;
constexpr unsigned kComponentShift = 24;
constexpr uint32_t kTwelveBitTop = 4095;

constexpr uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

constexpr uint32_t FillValue(Fill fill, uint32_t component, uint32_t entry) {
  constexpr uint16_t kYSHFall[] = {4088, 4064, 4026, 3975, 3912, 3840, 3759, 3671,
                                   3578, 3480, 3379, 3277, 3175, 3074, 2976, 2882,
                                   2794, 2714, 2641, 2579, 2528, 2490, 2466};
  constexpr uint32_t kSBM[] = {65536, 17476, 10082, 7085, 5461, 10486, 7282, 5578, 4520,
                               5699,  4599,  3855,  3913, 3361, 2979,  7490, 5699, 4599,
                               3855,  4681,  3913,  3361, 3404, 2979,  2675, 3972, 3404,
                               2979,  3013,  2675,  2427, 2703, 2427,  2222, 2048};
  switch (fill) {
    case Fill::kRamp:  // 257 entries over 12 bits
      return Min(entry * 16, kTwelveBitTop);
    case Fill::kClut: {  // node (r, g, b) = ((r x 17) + g) x 17 + b; component 0 is red
      const uint32_t node[3] = {entry / 289, entry / 17 % 17, entry % 17};
      return Min(node[component] * 256, kTwelveBitTop);
    }
    case Fill::kYSHLevel:
      return entry <= 28   ? 4096
             : entry == 29 ? 3174
             : entry == 30 ? 2253
             : entry == 31 ? 1331
                           : 410;
    case Fill::kYSHLumaGain:
      return entry <= 24 ? 4096 : entry <= 47 ? kYSHFall[entry - 25] : 2458;
    case Fill::kSBMReciprocal:
      return kSBM[entry];
    case Fill::kNone:
    case Fill::kZero:
      return 0;
  }
  return 0;
}

class Builder {
 public:
  constexpr void Add(uint32_t offset, uint32_t value) {
    list_[2 * count_] = offset;
    list_[2 * count_ + 1] = value;
    ++count_;
  }
  constexpr unsigned count() const { return count_; }
  constexpr const DefaultList& list() const { return list_; }

 private:
  DefaultList list_{};
  unsigned count_ = 0;
};

constexpr bool IsTableWord(uint32_t offset) {
  for (const Table& table : kTables) {
    if (offset == table.control || offset == table.control + 4) return true;
  }
  return false;
}

constexpr uint32_t RegisterValue(uint32_t offset) {
  for (const Row& row : kRegisterRows) {
    if (row.offset == offset) return row.value;
  }
  return 0;
}

constexpr void AddRegisters(Builder& list) {
  for (const Range& range : kRegisterRanges) {
    for (uint32_t offset = range.first; offset <= range.last; offset += 4) {
      if (!IsTableWord(offset)) list.Add(offset, RegisterValue(offset));
    }
  }
}

constexpr void AddTable(Builder& list, const Table& table) {
  if (table.fill == Fill::kNone) {
    list.Add(table.control, kIncrement);
    return;
  }
  for (uint32_t k = 0; k < table.components; ++k) {
    const uint32_t select = table.components > 1 ? (k + 1) << kComponentShift : 0;
    list.Add(table.control, kIncrement | select);
    for (uint32_t entry = 0; entry < table.entries; ++entry) {
      list.Add(table.control + 4, FillValue(table.fill, k, entry));
    }
  }
  // One more write, which wraps to entry 0 of the last component.
  list.Add(table.control + 4, FillValue(table.fill, table.components - 1, 0));
}

constexpr Builder Build() {
  Builder list;
  AddRegisters(list);
  for (const Table& table : kTables) AddTable(list, table);
  for (const Table& table : kTables) {
    if (table.rewindAfter) list.Add(table.control, kIncrement);
  }
  for (const Range& range : kMemoryConfigRanges) {
    for (uint32_t offset = range.first; offset <= range.last; offset += 4) list.Add(offset, 0);
  }
  return list;
}

constexpr Builder kBuilt = Build();
static_assert(kBuilt.count() == kDefaultPairs);
constexpr DefaultList kDefaults = kBuilt.list();

/// The writes that AddTable gives a table's data port.
constexpr unsigned DataWrites(uint32_t port) {
  for (const Table& table : kTables) {
    if (table.control + 4 == port)
      return table.fill == Fill::kNone ? 0 : table.entries * table.components + 1;
  }
  return 0;
}
static_assert(DataWrites(0x68340) == 14'740 && DataWrites(0x683D4) == 772);
static_assert(DataWrites(0x68068) == 258 && DataWrites(0x680A8) == 258 &&
              DataWrites(0x6C078) == 258);
static_assert(DataWrites(0x6C1C4) == 130 && DataWrites(0x6C1D0) == 66 &&
              DataWrites(0x6C1DC) == 66 && DataWrites(0x6C050) == 36);

}  // namespace

const DefaultList& Defaults() { return kDefaults; }

}  // namespace clr_proc
