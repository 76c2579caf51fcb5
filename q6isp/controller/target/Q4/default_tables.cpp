// The default configuration's tables. The colour records are given as the words the statistics
// stage reads, in record order.
#include "q6isp/controller/target/Q4/default_tables.h"

#include <cmath>
#include <cstring>

namespace default_config {
namespace {

constexpr int16_t kCscWords[30] = {4096,  0, 0,    989,  2994,  113,  0,     0,    4096, 0,
                                   4096,  0, 2213, 1233, -3446, 3446, -5660, 2213, 0,    28592,
                                   16989, 0, 0,    0,    -1,    -1,   -1,    8192, 8192, 0};
constexpr int16_t kCsc2Words[21] = {1024, 2560, 512, 0, 0,  0,  0,  0,    0,    0, 0,
                                    0,    0,    0,   0, -1, -1, -1, 8192, 8192, 0};
constexpr int16_t kColorHistWords[30] = {221, 223, 226, 228, 230,   232, 234, 237, 239, 242,
                                         244, 246, 248, 251, 253,   512, 514, 514, 770, 771,
                                         771, 771, 3,   0,   16384, 0,   0,   0,   0,   1};

/// A record from its little-endian words.
template <typename Record, size_t kWords>
Record FromWords(const int16_t (&words)[kWords]) {
  static_assert(sizeof(Record) == 2 * kWords);
  Record record{};
  uint8_t bytes[2 * kWords];
  for (size_t n = 0; n < kWords; ++n) {
    const auto word = static_cast<uint16_t>(words[n]);
    bytes[2 * n] = static_cast<uint8_t>(word);
    bytes[2 * n + 1] = static_cast<uint8_t>(word >> 8);
  }
  std::memcpy(&record, bytes, sizeof(record));
  return record;
}

using Rows = std::array<uint32_t, 3 * kDutyCycleRows>;

constexpr Rows kMode0 = {5,  1,  1,  6,  1,  1,  7,  1,  1,  8,  1,  1,  3,  1,  1,  9, 1,
                         1,  10, 1,  1,  11, 1,  1,  12, 1,  1,  13, 1,  1,  14, 1,  1, 15,
                         1,  1,  16, 1,  1,  17, 1,  1,  18, 1,  1,  19, 1,  1,  20, 1, 1,
                         21, 1,  1,  22, 1,  1,  23, 1,  1,  24, 1,  1,  25, 1,  1};
constexpr Rows kMode1 = {5,  1,  4,  6,  1,  4,  7,  1,  8,  8,  2,  16, 3,  4,  16, 12, 8,
                         16, 9,  1,  8,  10, 1,  8,  11, 1,  16, 13, 4,  16, 14, 8,  16, 15,
                         2,  16, 16, 16, 16, 17, 1,  4,  18, 1,  16, 19, 1,  16, 20, 1,  8,
                         21, 1,  8,  22, 1,  8,  23, 1,  8,  24, 1,  8,  25, 1,  8};
constexpr Rows kMode2 = {5,  1,  1,  6,  1,  1,  7,  1,  2,  8,  2,  2,  3,  3,  4,  9, 1,
                         1,  10, 1,  2,  11, 1,  2,  12, 2,  4,  13, 3,  4,  14, 2,  4, 15,
                         2,  2,  16, 1,  2,  17, 1,  1,  18, 1,  1,  19, 1,  4,  20, 1, 2,
                         21, 1,  2,  22, 1,  2,  23, 1,  2,  24, 1,  2,  25, 1,  2};
constexpr Rows kMode3 = {5,  1, 2,  6,  1,  2,  7,  4,  4,  8,  2,  4,  3,  4,  4,  12, 8,
                         4,  9, 1,  2,  10, 1,  4,  11, 1,  2,  13, 4,  4,  14, 8,  4,  15,
                         2,  4, 16, 1,  4,  17, 1,  2,  18, 1,  2,  19, 1,  2,  20, 4,  4,
                         21, 1, 4,  22, 1,  4,  23, 1,  4,  24, 1,  4,  25, 1,  4};
constexpr Rows kMode4 = {5,  1, 4,  6,  1,  4,  7,  4,  4,  8,  2,  4,  3,  4,  4,  12, 8,
                         4,  9, 1,  4,  10, 1,  4,  11, 1,  4,  13, 4,  4,  14, 8,  4,  15,
                         2,  8, 16, 1,  4,  17, 1,  2,  18, 1,  4,  19, 1,  4,  20, 4,  8,
                         21, 1, 4,  22, 1,  4,  23, 1,  4,  24, 1,  8,  25, 1,  4};

/// `rows` with the stage's second value replaced.
constexpr Rows WithSecond(Rows rows, uint32_t identifier, uint32_t second) {
  for (size_t n = 0; n < rows.size(); n += 3) {
    if (rows[n] == identifier) rows[n + 2] = second;
  }
  return rows;
}

}  // namespace

constinit const std::array<DutyCycleTable, 7> kDutyCycles = {{
    {0, kMode0},
    {1, kMode1},
    {6, WithSecond(kMode1, 8, 8)},
    {2, kMode2},
    {3, kMode3},
    {4, kMode4},
    {5, WithSecond(kMode2, 8, 1)},
}};

q6isp::sFEStatCSCConfig CscConfig() { return FromWords<q6isp::sFEStatCSCConfig>(kCscWords); }
q6isp::sFEStatCSC2Config Csc2Config() { return FromWords<q6isp::sFEStatCSC2Config>(kCsc2Words); }
q6isp::sFEStatColorHistConfig ColorHistConfig() {
  return FromWords<q6isp::sFEStatColorHistConfig>(kColorHistWords);
}

std::array<uint16_t, kGammaEntries> CscGamma() {
  std::array<uint16_t, kGammaEntries> table{};
  table[0] = 0;
  table[1] = 16;
  for (size_t i = 2; i < kGammaEntries; ++i) {
    const long value = std::lround(32.0 * std::log2(static_cast<double>(i)));
    table[i] = static_cast<uint16_t>(value < 255 ? value : 255);
  }
  return table;
}

}  // namespace default_config
