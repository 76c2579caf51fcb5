// The mode records of the IMX353 family (IMX353, IMX353T, IMX356) as compile-time tables, for
// the constant mode tables and the generator of the synthetic register lists. Internal to the
// family's folders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx353::records {

// Builds complete sensor mode records at compile time from short rows that hold just the fields
// that vary. Table() walks a row array and passes each row to Record(), which adds the sensor id,
// the pixel clock and the values common to the family. A row's position is its mode number, so the
// order of the rows is part of the data. Rows and clock are paired where the tables are defined
// near the end, because the same line and frame lengths give another frame rate at another clock.
inline constexpr uint32_t kStrobeClockWord = 0x0100'041E;  // 1,056 MHz / 4 / 30 = 8.8 MHz.
// In hertz. A and C are equal but feed separate tables, so changing one leaves the other table
// alone.
inline constexpr uint32_t kClockA = 801'600'000;
inline constexpr uint32_t kClockB = 792'000'000;
inline constexpr uint32_t kClockC = 801'600'000;

/// One row of a mode table: what differs from mode to mode and table to table.
struct Row {
  uint16_t width, height;
  // 1 in the rows that are 2112 wide, half of 4224; Record() copies it to both the horizontal and
  // the vertical binning.
  uint8_t binned;
  // The high byte is whole frames and the low byte 256ths: 0x3C02 is 15362 / 256 = 60.008, which
  // is 801.6 MHz / (4128 x 3236).
  uint16_t maxRate;  ///< Frames a second, 8.8.
  uint16_t minRate;  ///< 8.8.
  // In pixel clocks, so a line lasts lineLength / clock: 4128 / 801.6 MHz is about 5.15 us.
  uint16_t lineLength;
  uint32_t frameLength;
  uint16_t settingsIndex;
  // Offset of the crop in the 4224 x 3024 array. Full-resolution crops are centred: (4224 - 4032)
  // / 2 = 96 across and (3024 - 2376) / 2 = 324 down.
  uint16_t x, y;
  uint8_t linkSetting;  ///< The LPDP link setting (modeFlags).
};

// The designated initialisers must stay in the order of the struct's members. Fields set from
// literals here are the same in all the tables; one that has to differ by mode must move into Row
// first.
constexpr sCImageSensorConfig Record(uint32_t sensorId, const Row& row, uint32_t clock) {
  return sCImageSensorConfig{
      .sensorId = sensorId,
      .width = row.width,
      .height = row.height,
      .hBinning = row.binned,
      .vBinning = row.binned,
      .modeBytes = {0x00, 0x01},
      .maxFrameRate = row.maxRate,
      .minFrameRate = row.minRate,
      .lineLength = row.lineLength,
      .frameLength = row.frameLength,
      .pixelClock = clock,
      .settingsIndex = row.settingsIndex,
      .blackLevel = 16,
      .secondModeWord = 5,
      .modeFlags = row.linkSetting,
      .readoutX = row.x,
      .readoutY = row.y,
      .masterClock = kStrobeClockWord,
      .pixelFormat = kFEPixelFormatRaw10,
  };
}

// N is deduced from the row array, so a table has exactly as many records as it has rows: nine for
// the IMX353T, ten for the others.
template <size_t N>
constexpr std::array<sCImageSensorConfig, N> Table(uint32_t sensorId, const Row (&rows)[N],
                                                   uint32_t clock) {
  std::array<sCImageSensorConfig, N> table{};
  for (size_t i = 0; i < N; ++i) table[i] = Record(sensorId, rows[i], clock);
  return table;
}

// Whole rates only, up to 255: Fps(3) is 0x0300, while 256 would wrap to 0 in 16 bits. Fractional
// rates are written as raw words in the rows.
constexpr uint16_t Fps(uint16_t fps) { return static_cast<uint16_t>(fps * 256); }

// IMX353 table A (801.6 MHz), B (792 MHz) and C (801.6 MHz, generation below 2).
inline constexpr Row kRowsA[10] = {
    {4224, 3024, 0, 0x3C02, Fps(3), 4128, 3236, 0, 0, 0, 2},
    {4032, 3024, 0, 0x3C02, Fps(3), 4128, 3236, 1, 96, 0, 2},
    {4224, 2376, 0, 0x3C02, Fps(3), 4128, 3236, 2, 0, 324, 2},
    {2112, 1188, 1, 0xEFE1, Fps(6), 2216, 1508, 3, 0, 322, 2},
    {4224, 2376, 0, 0x780F, Fps(5), 2592, 2576, 4, 0, 324, 2},
    {4224, 2376, 0, 0x7805, Fps(5), 2496, 2676, 5, 0, 324, 2},
    {4032, 3024, 0, 0x1E02, Fps(3), 4128, 6472, 6, 96, 0, 2},
    {4224, 2376, 0, 0x3C0F, Fps(5), 2496, 5352, 7, 0, 324, 2},
    {2112, 1512, 1, 0x3C02, Fps(6), 2216, 6028, 8, 0, 0, 2},
    {4224, 6048, 0, 0x1DFD, Fps(3), 4128, 6396, 9, 0, 0, 2},
};
// Modes 6 and 7 differ from table A in more than timing: their heights of 6048 and 4752 are twice
// A's 3024 and 2376.
inline constexpr Row kRowsB[10] = {
    {4224, 3024, 0, 0x3BFD, Fps(3), 4128, 3198, 0, 0, 0, 2},
    {4032, 3024, 0, 0x3BFD, Fps(3), 4128, 3198, 1, 96, 0, 2},
    {4224, 2376, 0, 0x3BFD, Fps(3), 4128, 3198, 2, 0, 324, 2},
    {2112, 1188, 1, 0xF030, Fps(6), 2216, 1488, 3, 0, 322, 2},
    {4224, 2376, 0, 0x781C, Fps(5), 2592, 2544, 4, 0, 324, 2},
    {4224, 2376, 0, 0x7805, Fps(5), 2496, 2644, 5, 0, 324, 2},
    {4032, 6048, 0, 0x1DFD, Fps(3), 4128, 6396, 6, 96, 0, 2},
    {4224, 4752, 0, 0x3C02, Fps(5), 2496, 5288, 7, 0, 324, 2},
    {2112, 1512, 1, 0x3C02, Fps(6), 2216, 5956, 8, 0, 0, 2},
    {4224, 6048, 0, 0x1DFD, Fps(3), 4128, 6396, 9, 0, 0, 2},
};
// Runs at table A's clock but with a longer line in modes 0-2, 4192 clocks against 4128.
inline constexpr Row kRowsC[10] = {
    {4224, 3024, 0, 0x3BF0, Fps(3), 4192, 3184, 0, 0, 0, 2},
    {4032, 3024, 0, 0x3BF0, Fps(3), 4192, 3184, 1, 96, 0, 2},
    {4224, 2376, 0, 0x3BF0, Fps(3), 4192, 3184, 2, 0, 324, 2},
    {2112, 1188, 1, 0xEFC2, Fps(6), 2216, 1504, 3, 0, 322, 2},
    {4224, 2376, 0, 0x77E1, Fps(5), 2592, 2576, 4, 0, 324, 2},
    {4224, 2376, 0, 0x77E1, Fps(5), 2496, 2676, 5, 0, 324, 2},
    {4032, 3024, 0, 0x1DF8, Fps(3), 4128, 6472, 6, 96, 0, 2},
    {4224, 2376, 0, 0x3BF0, Fps(5), 2496, 5352, 7, 0, 324, 2},
    {2112, 1512, 1, 0x3BF0, Fps(6), 2216, 6028, 3, 0, 0, 2},
    {4224, 6048, 0, 0x1DFD, Fps(3), 4128, 6396, 9, 0, 0, 2},
};
// The IMX353T (792 MHz): table B's sizes of modes 0-8 with mode 6 4032 x 3024 and mode 7
// 4224 x 2376, its own slow timing, link setting 0 in modes 0-3.
inline constexpr Row kRows353T[9] = {
    {4224, 3024, 0, 0x0EFD, Fps(1), 16512, 3198, 0, 0, 0, 0},
    {4032, 3024, 0, 0x0EFD, Fps(1), 16512, 3198, 1, 96, 0, 0},
    {4224, 2376, 0, 0x0EFD, Fps(1), 16512, 3198, 2, 0, 324, 0},
    {2112, 1188, 1, 0x3C30, Fps(2), 8864, 1488, 3, 0, 322, 0},
    {4224, 2376, 0, 0x1E00, Fps(2), 10368, 2544, 4, 0, 324, 2},
    {4224, 2376, 0, 0x1E00, Fps(2), 9984, 2644, 5, 0, 324, 2},
    {4032, 3024, 0, 0x1DFD, Fps(1), 16512, 6396, 6, 96, 0, 2},
    {4224, 2376, 0, 0x3C02, Fps(2), 9984, 5288, 7, 0, 324, 2},
    {2112, 1512, 1, 0x3C02, Fps(2), 8864, 5956, 8, 0, 0, 2},
};
// The IMX356, tables A (801.6 MHz) and B (792 MHz); minimum rates as 8.8 words.
inline constexpr Row kRows356A[10] = {
    {4224, 3024, 0, 0x3C02, 0x00BE, 4128, 3236, 0, 0, 0, 2},
    {4032, 3024, 0, 0x3C02, 0x00BE, 4128, 3236, 1, 96, 0, 2},
    {4224, 2376, 0, 0x3C02, 0x00BE, 4128, 3236, 2, 0, 324, 2},
    {2112, 1188, 1, 0xEFE1, 0x0162, 2216, 1508, 3, 0, 324, 2},
    {4224, 2376, 0, 0x780F, 0x012F, 2592, 2576, 4, 0, 324, 2},
    {4224, 2376, 0, 0x7805, 0x013A, 2496, 2676, 5, 0, 324, 2},
    {4032, 3024, 0, 0x1E02, 0x00BE, 4128, 6472, 6, 96, 0, 2},
    {4224, 4768, 0, 0x3C0F, 0x013A, 2496, 5352, 7, 0, 320, 2},
    {2112, 1512, 1, 0x3C02, 0x0162, 2216, 5956, 8, 0, 0, 2},
    {4224, 6048, 0, 0x1DFD, 0x00BE, 4128, 6472, 9, 0, 0, 2},
};
inline constexpr Row kRows356B[10] = {
    {4224, 3024, 0, 0x3C02, 0x00BC, 4128, 3198, 0, 0, 0, 2},
    {4032, 3024, 0, 0x3C02, 0x00BC, 4128, 3198, 1, 96, 0, 2},
    {4224, 2376, 0, 0x3C02, 0x00BC, 4128, 3198, 2, 0, 324, 2},
    {2112, 1188, 1, 0xEFE1, 0x015E, 2216, 1488, 3, 0, 324, 2},
    {4224, 2376, 0, 0x780F, 0x012B, 2592, 2544, 4, 0, 324, 2},
    {4224, 2376, 0, 0x7805, 0x0136, 2496, 2644, 5, 0, 324, 2},
    {4032, 3024, 0, 0x1E02, 0x00BC, 4128, 6396, 6, 96, 0, 2},
    {4224, 4768, 0, 0x3C0F, 0x0136, 2496, 5288, 7, 0, 320, 2},
    {2112, 1512, 1, 0x3C02, 0x015E, 2216, 5956, 8, 0, 0, 2},
    {4224, 6048, 0, 0x1DFD, 0x00BC, 4128, 6396, 9, 0, 0, 2},
};

inline constexpr auto kTableA = Table(0x353, kRowsA, kClockA);
inline constexpr auto kTableB = Table(0x353, kRowsB, kClockB);
inline constexpr auto kTableC = Table(0x353, kRowsC, kClockC);
// Carries the same sensor id as the IMX353 and runs at clock B. Its line lengths are four times
// table B's, for example 16512 = 4 x 4128, which brings mode 0 down to about 15 frames a second.
inline constexpr auto kTable353T = Table(0x353, kRows353T, kClockB);
inline constexpr auto kTable356A = Table(0x356, kRows356A, kClockA);
inline constexpr auto kTable356B = Table(0x356, kRows356B, kClockB);

/// The IMX353's read-out windows: the IMX343's rows 0-8, then the full array for mode 9.
inline constexpr imx343::ReadoutWindow kWindows[10] = {
    {0, 4223, 0, 3023, 0, 0},   {96, 4127, 0, 3023, 0, 0},  {0, 4223, 324, 2699, 0, 0},
    {0, 4223, 320, 2703, 0, 2}, {0, 4223, 320, 2703, 0, 4}, {0, 4223, 320, 2703, 0, 4},
    {96, 4127, 0, 3023, 0, 0},  {0, 4223, 320, 2703, 0, 4}, {0, 4223, 0, 3023, 0, 0},
    {0, 4223, 0, 3023, 0, 0},
};

}  // namespace imx353::records
