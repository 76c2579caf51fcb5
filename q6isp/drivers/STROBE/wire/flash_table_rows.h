// The rows of a dual-colour flash's colour and luminance tables, as the host hands them over
// (the colour and luma configuration commands) and as the drivers build them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace q6isp::strobe {

/// One colour temperature's words.
struct sColorRow {
  uint16_t cct;        ///< K; rows ascend in equal steps.
  uint16_t flashA;     ///< Not used.
  uint16_t flashB;     ///< Thousandths; picks the flash reference row.
  uint16_t flashWord;  ///< 0: the row is not usable for a main flash.
  uint16_t preA;       ///< Not used.
  uint16_t preB;       ///< Thousandths; picks the pre-flash reference row.
  uint16_t preWord;    ///< 0: the row is not usable for a pre-flash.
};
static_assert(sizeof(sColorRow) == 14 && offsetof(sColorRow, preWord) == 12);

/// One normalised current's relative luminances, all in thousandths.
struct sLumaRow {
  uint16_t current;  ///< Of the reference current.
  uint16_t cool;     ///< LED1.
  uint16_t warm;     ///< LED2.
};
static_assert(sizeof(sLumaRow) == 6);

}  // namespace q6isp::strobe

namespace q6isp::strobe::synthetic {

/// A point that a built-in table passes through: a temperature or current and its values.
struct sKnot {
  int32_t x;
  int32_t y;
};

/// The piecewise-linear value at x through knots ascending in x, rounded to nearest, held beyond.
template <size_t N>
constexpr int32_t Through(const sKnot (&knots)[N], int32_t x) {
  if (x <= knots[0].x) return knots[0].y;
  for (size_t i = 1; i < N; ++i) {
    if (x <= knots[i].x) {
      const int64_t dx = knots[i].x - knots[i - 1].x;
      const int64_t num = (knots[i].y - knots[i - 1].y) * int64_t{x - knots[i - 1].x};
      const int64_t twice = 2 * num / dx;
      return knots[i - 1].y + static_cast<int32_t>((twice + (twice >= 0 ? 1 : -1)) / 2);
    }
  }
  return knots[N - 1].y;
}

/// mA of a code on a line, as the drivers compute it.
constexpr uint32_t Milliamps(float slope, float offset, uint32_t code) {
  return static_cast<uint32_t>(static_cast<float>(code) * slope + offset + 0.5f);
}

/// The word nearest to the interpolated warm code whose two codes, summing to `codes`, give
/// `total` mA; the interpolated split when none does.
constexpr uint16_t WordAtTotal(int32_t warm, int32_t codes, uint32_t total, float slope,
                               float offset) {
  for (int32_t d = 0; d <= 3; ++d) {
    for (int32_t w : {warm - d, warm + d}) {
      if (w < 0 || w > codes) continue;
      const int32_t c = codes - w;
      if (Milliamps(slope, offset, static_cast<uint32_t>(c)) +
              Milliamps(slope, offset, static_cast<uint32_t>(w)) ==
          total) {
        return static_cast<uint16_t>(c << 8 | w);
      }
    }
  }
  return static_cast<uint16_t>((codes - warm) << 8 | warm);
}

}  // namespace q6isp::strobe::synthetic
