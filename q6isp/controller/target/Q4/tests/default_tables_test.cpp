// The default configuration's tables against their closed forms and the duty cycles as written.
#include "q6isp/controller/target/Q4/default_tables.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(DefaultTables, LogarithmicGamma) {
  const auto gamma = default_config::CscGamma();
  EXPECT_EQ(gamma[0], 0);
  // Entry 1 stands outside the closed form, which would give 0 for it.
  EXPECT_EQ(gamma[1], 16);
  // From entry 2 on the value is 32 · log2(i), rounded and held to 255. Entry 181 gives 239.99 and
  // so 240; 247 gives 254.35 and 248 gives 254.53, which fall on either side of the rounding; 256
  // would give 256 and is cut to 255.
  const std::pair<size_t, uint16_t> points[] = {{2, 32},    {4, 64},    {16, 128},
                                                {64, 192},  {128, 224}, {181, 240},
                                                {247, 254}, {248, 255}, {256, 255}};
  for (const auto& [i, value] : points) EXPECT_EQ(gamma[i], value) << i;
  // Equal neighbours are allowed, since the curve is flat at 255 from entry 248 on.
  for (size_t i = 2; i < gamma.size(); ++i) EXPECT_LE(gamma[i - 1], gamma[i]) << i;
}

TEST(DefaultTables, ColourRecordsHoldTheirWords) {
  const q6isp::sFEStatCSCConfig csc = default_config::CscConfig();
  EXPECT_EQ(csc.ccm[0], 4096);
  EXPECT_EQ(csc.ccm[3], 989);
  EXPECT_EQ(csc.csc[3], 2213);  // word 12
  EXPECT_EQ(csc.csc[6], 3446);
  EXPECT_EQ(csc.csc[7], -5660);
  EXPECT_EQ(csc.offset[1], 28592);  // word 19
  int16_t tail[3];
  // Words are 16 bits, so word 24 lies at byte 48. Copying the bytes reads it by position, without
  // relying on a field's name.
  std::memcpy(tail, reinterpret_cast<const std::byte*>(&csc) + 2 * 24, sizeof(tail));
  EXPECT_EQ(tail[0], -1);
  const q6isp::sFEStatCSC2Config csc2 = default_config::Csc2Config();
  EXPECT_EQ(csc2.csc[0], 1024);
  EXPECT_EQ(csc2.csc[1], 2560);
  EXPECT_EQ(csc2.csc[2], 512);
  EXPECT_EQ(csc2.pair[0], 8192);
  const q6isp::sFEStatColorHistConfig histogram = default_config::ColorHistConfig();
  EXPECT_EQ(histogram.lumaThreshold[0], 221);
  EXPECT_EQ(histogram.lumaThreshold[14], 253);
  // Each scale spans two words, the low one first: 0 and 1 in words 28 and 29 make 1 · 65536.
  EXPECT_EQ(histogram.scaleA, 16384u);    // words 24 and 25
  EXPECT_EQ(histogram.scaleB, 1u << 16);  // words 28 and 29: 0, 1
}

TEST(DefaultTables, DutyCyclesInTheirOrder) {
  const uint32_t modes[] = {0, 1, 6, 2, 3, 4, 5};
  for (size_t n = 0; n < default_config::kDutyCycles.size(); ++n) {
    EXPECT_EQ(default_config::kDutyCycles[n].mode, modes[n]);
  }
  // The rows are flat triples of an identifier and its two values. A missing row answers {0, 0},
  // which none of the expectations below accepts, so it fails the test.
  auto row = [](uint32_t mode, uint32_t identifier) {
    for (const auto& table : default_config::kDutyCycles) {
      if (table.mode != mode) continue;
      for (size_t i = 0; i < table.rows.size(); i += 3) {
        if (table.rows[i] == identifier) {
          return std::pair{table.rows[i + 1], table.rows[i + 2]};
        }
      }
    }
    return std::pair{0u, 0u};
  };
  EXPECT_EQ(row(1, 8), (std::pair{2u, 16u}));
  EXPECT_EQ(row(6, 8), (std::pair{2u, 8u}));
  EXPECT_EQ(row(6, 16), (std::pair{16u, 16u}));
  EXPECT_EQ(row(2, 8), (std::pair{2u, 2u}));
  EXPECT_EQ(row(5, 8), (std::pair{2u, 1u}));
  EXPECT_EQ(row(5, 3), (std::pair{3u, 4u}));
  EXPECT_EQ(row(3, 20), (std::pair{4u, 4u}));
  EXPECT_EQ(row(4, 24), (std::pair{1u, 8u}));
  EXPECT_EQ(row(0, 25), (std::pair{1u, 1u}));
  // Every table has each stage 3 and 5 to 25 once.
  for (const auto& table : default_config::kDutyCycles) {
    // One bit for each identifier: bits 0 to 25 without 0, 1, 2 and 4 make 0x3FFFFE8.
    uint32_t seen = 0;
    for (size_t i = 0; i < table.rows.size(); i += 3) seen |= 1u << table.rows[i];
    EXPECT_EQ(seen, 0x3FFFFE8u) << table.mode;
  }
}

}  // namespace
