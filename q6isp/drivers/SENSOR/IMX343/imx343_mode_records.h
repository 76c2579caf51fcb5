// The IMX343 family's mode records as compile-time tables, for the constant mode tables and the
// generator of the synthetic register lists. Internal to the IMX343 folder.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"

namespace imx343::records {

constexpr uint32_t kStrobeClockWord = 0x0100'041E;  // 1,056 MHz / 4 / 30 = 8.8 MHz.

struct ModeShape {
  uint16_t width, height;
  uint8_t binned;
  uint16_t minFps;
  uint16_t x, y;
};
constexpr ModeShape kShapes[kModes] = {
    {4224, 3024, 0, 3, 0, 0},   {4032, 3024, 0, 3, 96, 0},  {4224, 2376, 0, 3, 0, 324},
    {2112, 1188, 1, 6, 0, 322}, {4224, 2376, 0, 5, 0, 324}, {4224, 2376, 0, 5, 0, 324},
    {4032, 3024, 0, 3, 96, 0},  {4224, 2376, 0, 5, 0, 324}, {2112, 1512, 1, 6, 0, 0},
};
/// The IMX343A's mode 6: double height, full width.
constexpr ModeShape kShape6_343A = {4224, 6048, 0, 3, 0, 0};

struct ModeTiming {
  uint16_t maxRate;  ///< Frames a second × 256.
  uint16_t lineLength;
  uint32_t frameLength;
};
constexpr ModeTiming kTimingA[kModes] = {
    {15362, 4128, 3236}, {15362, 4128, 3236}, {15362, 4128, 3236},
    {61409, 2216, 1508}, {30735, 2592, 2576}, {30725, 2496, 2676},
    {7682, 4128, 6472},  {15375, 2496, 5352}, {15362, 2216, 6028},
};
constexpr ModeTiming kTimingB[kModes] = {
    {15357, 4128, 3198}, {15357, 4128, 3198}, {15357, 4128, 3198},
    {61488, 2216, 1488}, {30748, 2592, 2544}, {30725, 2496, 2644},
    {7677, 4128, 6396},  {15362, 2496, 5288}, {15362, 2216, 5956},
};
constexpr ModeTiming kTimingC[kModes] = {
    {15344, 4192, 3184}, {15344, 4192, 3184}, {15344, 4192, 3184},
    {61378, 2216, 1504}, {30689, 2592, 2576}, {30689, 2496, 2676},
    {7672, 4128, 6472},  {15344, 2496, 5352}, {15344, 2216, 5956},
};
constexpr uint16_t kMode6Rate343A[3] = {0x1E02, 0x1DFD, 0x1DF8};  // A, B, C.

constexpr uint32_t kClockA = 801'600'000;
constexpr uint32_t kClockB = 792'000'000;
constexpr uint32_t kClockC = 801'600'000;

constexpr sCImageSensorConfig Record(uint16_t mode, const ModeShape& shape,
                                     const ModeTiming& timing, uint32_t clock) {
  return sCImageSensorConfig{
      .sensorId = 0x343,
      .width = shape.width,
      .height = shape.height,
      .hBinning = shape.binned,
      .vBinning = shape.binned,
      .modeBytes = {0x00, 0x01},  // The constant 256.
      .maxFrameRate = timing.maxRate,
      .minFrameRate = static_cast<uint16_t>(shape.minFps * 256),
      .lineLength = timing.lineLength,
      .frameLength = timing.frameLength,
      .pixelClock = clock,
      .settingsIndex = mode,
      .blackLevel = 16,
      .secondModeWord = 5,
      .modeFlags = 2,  // The LPDP link setting.
      .readoutX = shape.x,
      .readoutY = shape.y,
      .masterClock = kStrobeClockWord,
      .pixelFormat = kFEPixelFormatRaw10,
  };
}

template <size_t... I>
constexpr std::array<sCImageSensorConfig, kModes> Table(const ModeTiming (&timing)[kModes],
                                                        uint32_t clock, bool is343A,
                                                        uint16_t mode6Rate,
                                                        std::index_sequence<I...>) {
  std::array<sCImageSensorConfig, kModes> table{Record(I, kShapes[I], timing[I], clock)...};
  if (is343A) {
    ModeTiming six = timing[6];
    six.maxRate = mode6Rate;
    table[6] = Record(6, kShape6_343A, six, clock);
  }
  return table;
}
constexpr auto Make(const ModeTiming (&timing)[kModes], uint32_t clock, bool is343A,
                    uint16_t rate) {
  return Table(timing, clock, is343A, rate, std::make_index_sequence<kModes>());
}

inline constexpr auto kTableA = Make(kTimingA, kClockA, false, 0);
inline constexpr auto kTableB = Make(kTimingB, kClockB, false, 0);
inline constexpr auto kTableC = Make(kTimingC, kClockC, false, 0);
inline constexpr auto kTableA343A = Make(kTimingA, kClockA, true, kMode6Rate343A[0]);
inline constexpr auto kTableB343A = Make(kTimingB, kClockB, true, kMode6Rate343A[1]);
inline constexpr auto kTableC343A = Make(kTimingC, kClockC, true, kMode6Rate343A[2]);

inline constexpr ReadoutWindow kWindows[kModes] = {
    {0, 4223, 0, 3023, 0, 0},   {96, 4127, 0, 3023, 0, 0},  {0, 4223, 324, 2699, 0, 0},
    {0, 4223, 320, 2703, 0, 2}, {0, 4223, 320, 2703, 0, 4}, {0, 4223, 320, 2703, 0, 4},
    {96, 4127, 0, 3023, 0, 0},  {0, 4223, 320, 2703, 0, 4}, {0, 4223, 0, 3023, 0, 0},
};
inline constexpr ReadoutWindow kWindows343A[kModes] = {
    {0, 4223, 0, 3023, 0, 0},   {96, 4127, 0, 3023, 0, 0},  {0, 4223, 324, 2699, 0, 0},
    {0, 4223, 320, 2703, 0, 2}, {0, 4223, 320, 2703, 0, 4}, {0, 4223, 320, 2703, 0, 4},
    {0, 4223, 0, 3023, 0, 0},   {0, 4223, 320, 2703, 0, 4}, {0, 4223, 0, 3023, 0, 0},
};

}  // namespace imx343::records
