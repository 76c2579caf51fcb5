// Synthetic: the LM3566 flash's built-in colour and luminance tables. No maker's data exists; the
// tables pass through the rows that the driver's behaviour is known by and are smooth between:
// each flash word gives 960 mA in all, the warm share falling with
// the temperature; flash colour value B falls from 2,850 K on (so the 3,500 K row is the reference
// of the range 3,500-5,000 K); each LED's luminance is concave in its current. A maker's tables
// replace this file alone.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/STROBE/wire/flash_table_rows.h"

namespace q6isp::strobe::lm3566 {

inline constexpr uint16_t kColorCctMin = 3500;
inline constexpr uint16_t kColorCctMax = 5000;
inline constexpr uint16_t kColorRows = 61;
inline constexpr uint16_t kLumaWarmReference = 523;
inline constexpr uint16_t kLumaRows = 41;

namespace detail {
using synthetic::sKnot;
/// The warm codes of the flash words (cool = 80 − warm), the codes of the pre-flash words.
inline constexpr sKnot kFlashWarm[] = {{2500, 64}, {2850, 48}, {3500, 24},
                                       {4000, 10}, {4300, 4},  {4550, 0}};
inline constexpr sKnot kPreCool[] = {{2500, 12}, {2850, 16}, {3500, 25},
                                     {4000, 31}, {4300, 34}, {5500, 34}};
inline constexpr sKnot kPreWarm[] = {{2500, 22}, {2850, 18}, {3500, 9},
                                     {4000, 4},  {4300, 0},  {5500, 0}};
inline constexpr sKnot kFlashB[] = {{2500, 14200}, {2850, 15955}, {5500, 10413}};
inline constexpr sKnot kPreB[] = {{2500, 16176}, {5500, 8123}};
inline constexpr sKnot kFlashA[] = {{2500, 4500}, {5500, 3200}};
inline constexpr sKnot kPreA[] = {{2500, 4600}, {5500, 3300}};
inline constexpr sKnot kCool[] = {{0, 0},     {100, 177}, {250, 370},
                                  {500, 652}, {750, 858}, {1000, 1000}};
inline constexpr sKnot kWarm[] = {{0, 0},     {100, 204}, {250, 434},
                                  {500, 717}, {750, 902}, {1000, 1000}};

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
               .flashWord = synthetic::WordAtTotal(synthetic::Through(kFlashWarm, cct), 80, 960,
                                                   11.725f, 10.9f),
               .preA = value(kPreA),
               .preB = value(kPreB),
               .preWord = static_cast<uint16_t>(value(kPreCool) << 8 | value(kPreWarm))};
  }
  return rows;
}

constexpr std::array<sLumaRow, kLumaRows> Lumas() {
  std::array<sLumaRow, kLumaRows> rows{};
  for (int32_t i = 0; i < kLumaRows; ++i) {
    const int32_t current = 25 * i;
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
static_assert(kColorTable[0].flashWord == 0x1040 && kColorTable[0].preWord == 0x0C16);
static_assert(kColorTable[7].flashWord == 0x2030 && kColorTable[7].preWord == 0x1012 &&
              kColorTable[7].flashB == 15955);
static_assert(kColorTable[20].flashWord == 0x3818 && kColorTable[20].preWord == 0x1909);
static_assert(kColorTable[30].flashWord == 0x460A && kColorTable[30].preWord == 0x1F04);
static_assert(kColorTable[36].flashWord == 0x4C04 && kColorTable[36].preWord == 0x2200);
static_assert(kColorTable[41].flashWord == 0x5000 && kColorTable[60].flashWord == 0x5000 &&
              kColorTable[60].flashB == 10413 && kColorTable[0].preB == 16176 &&
              kColorTable[60].preB == 8123);
static_assert(kLumaTable[4].cool == 177 && kLumaTable[4].warm == 204 &&
              kLumaTable[10].cool == 370 && kLumaTable[20].warm == 717 &&
              kLumaTable[30].cool == 858 && kLumaTable[40].warm == 1000);

}  // namespace q6isp::strobe::lm3566
