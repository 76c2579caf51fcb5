// Synthetic: the LM3567 flash's built-in colour and luminance tables. No maker's data exists; the
// tables pass through the rows that the driver's behaviour is known by and are smooth between:
// each flash word gives 1,255 mA in all (its codes summing to 159), the warm share falling with
// the temperature; flash colour value B falls from 2,850 K on; each LED's luminance is concave in
// its current. A maker's tables replace this file alone.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/STROBE/wire/flash_table_rows.h"

namespace q6isp::strobe::lm3567 {

inline constexpr uint16_t kColorCctMin = 3500;
inline constexpr uint16_t kColorCctMax = 5000;
inline constexpr uint16_t kColorRows = 61;
inline constexpr uint16_t kLumaWarmReference = 832;
inline constexpr uint16_t kLumaRows = 40;

namespace detail {
using synthetic::sKnot;
inline constexpr sKnot kFlashWarm[] = {{2500, 159}, {3500, 100}, {4000, 62}, {5000, 14}, {5500, 0}};
inline constexpr sKnot kPreCool[] = {{2500, 0}, {3500, 14}, {4000, 21}, {5000, 32}, {5500, 34}};
inline constexpr sKnot kPreWarm[] = {{2500, 34}, {3500, 21}, {4000, 14}, {5000, 3}, {5500, 0}};
inline constexpr sKnot kFlashB[] = {{2500, 14600}, {2850, 16100}, {5500, 10600}};
inline constexpr sKnot kPreB[] = {{2500, 16300}, {5500, 8300}};
inline constexpr sKnot kFlashA[] = {{2500, 4400}, {5500, 3100}};
inline constexpr sKnot kPreA[] = {{2500, 4500}, {5500, 3200}};
inline constexpr sKnot kCool[] = {{0, 0},     {25, 35},   {125, 168},
                                  {525, 601}, {775, 820}, {1000, 1000}};
inline constexpr sKnot kWarm[] = {{0, 0},     {25, 37},   {125, 176},
                                  {525, 611}, {775, 826}, {1000, 1000}};

constexpr std::array<sColorRow, kColorRows> Colors() {
  std::array<sColorRow, kColorRows> rows{};
  for (int32_t i = 0; i < kColorRows; ++i) {
    const int32_t cct = 2500 + 50 * i;
    const auto value = [&](const auto& knots) {
      return static_cast<uint16_t>(synthetic::Through(knots, cct));
    };
    rows[i] = {.cct = static_cast<uint16_t>(cct),
               .flashA = value(kFlashA),
               .flashB = value(kFlashB),
               .flashWord = synthetic::WordAtTotal(synthetic::Through(kFlashWarm, cct), 159, 1255,
                                                   7.8f, 7.325f),
               .preA = value(kPreA),
               .preB = value(kPreB),
               .preWord = static_cast<uint16_t>(value(kPreCool) << 8 | value(kPreWarm))};
  }
  return rows;
}

constexpr std::array<sLumaRow, kLumaRows> Lumas() {
  std::array<sLumaRow, kLumaRows> rows{};
  for (int32_t i = 0; i < kLumaRows; ++i) {
    const int32_t current = 25 * (i + 1);
    rows[i] = {static_cast<uint16_t>(current),
               static_cast<uint16_t>(synthetic::Through(kCool, current)),
               static_cast<uint16_t>(synthetic::Through(kWarm, current))};
  }
  return rows;
}
}  // namespace detail

inline constexpr std::array<sColorRow, kColorRows> kColorTable = detail::Colors();
inline constexpr std::array<sLumaRow, kLumaRows> kLumaTable = detail::Lumas();

// The rows the driver is known by.
static_assert(kColorTable[0].flashWord == 0x009F && kColorTable[0].preWord == 0x0022);
static_assert(kColorTable[20].flashWord == 0x3B64 && kColorTable[20].preWord == 0x0E15);
static_assert(kColorTable[30].flashWord == 0x613E && kColorTable[30].preWord == 0x150E);
static_assert(kColorTable[50].flashWord == 0x910E && kColorTable[50].preWord == 0x2003);
static_assert(kColorTable[60].flashWord == 0x9F00 && kColorTable[60].preWord == 0x2200);
static_assert(kLumaTable[0].current == 25 && kLumaTable[0].cool == 35 && kLumaTable[0].warm == 37 &&
              kLumaTable[4].cool == 168 && kLumaTable[20].warm == 611 &&
              kLumaTable[30].cool == 820 && kLumaTable[39].current == 1000 &&
              kLumaTable[39].cool == 1000);

}  // namespace q6isp::strobe::lm3567
