// The small computations of the configuration, exposure, sensor and flash commands, apart from
// the rows that use them: bus bytes, line and frame times, the frame-rate range of manual
// exposure, the bracketing modes, the reprocessed output's planes, binning types and the
// projector's temperatures. Every divisor that the host or a sensor mode gives may be 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"

namespace q6isp::controller::math {

/// 256,000,000 ÷ an 8.8 frame rate is a frame time in µs.
inline constexpr uint64_t kFrameTimeScale = 256'000'000;

/// The `length` low bytes of `value`, most significant first, in a 4-byte word; a length of 0
/// gives no bytes. Lengths above 4 are the caller's to refuse.
constexpr std::array<uint8_t, 4> BigEndianBytes(uint32_t value, uint32_t length) {
  const uint32_t shifted = length == 0 || length > 4 ? 0 : value << (32 - 8 * length);
  return {static_cast<uint8_t>(shifted >> 24), static_cast<uint8_t>(shifted >> 16),
          static_cast<uint8_t>(shifted >> 8), static_cast<uint8_t>(shifted)};
}

/// The longest frame of a mode in µs; 0, no limit, for a minimum frame rate of 0.
constexpr uint32_t LongestFrame(uint16_t minFrameRate) {
  return static_cast<uint32_t>(base::DivideOrZero(kFrameTimeScale, uint64_t{minFrameRate}));
}

/// `time`, at most `limit` unless the limit is 0.
constexpr uint32_t LimitedTo(uint32_t time, uint32_t limit) {
  return limit != 0 && time > limit ? limit : time;
}

/// The time of one line in µs, at least 1: 1,000,000 × `length` ÷ `pixelClock`, truncated or
/// rounded to nearest; a pixel clock of 0 gives 1.
constexpr uint32_t LineTime(uint64_t length, uint32_t pixelClock, bool rounded) {
  const uint64_t scaled = length * 1'000'000;
  const uint64_t time = rounded ? base::DivideOrZero(scaled + pixelClock / 2, uint64_t{pixelClock})
                                : base::DivideOrZero(scaled, uint64_t{pixelClock});
  return std::max<uint32_t>(1, base::SaturateCast<uint32_t>(time));
}

/// Manual exposure at `rate`: within the mode's range, its maximum rounded to a whole frame a
/// second, and the exposure within one frame of it.
constexpr bool ManualRateAdmitted(uint16_t minFrameRate, uint16_t maxFrameRate, uint32_t rate,
                                  uint32_t exposure) {
  const uint32_t ceiling = (uint32_t{maxFrameRate} + 0x80) & 0xFF00;
  return minFrameRate <= rate && rate <= ceiling &&
         exposure <= base::DivideOrZero(kFrameTimeScale, uint64_t{rate});
}

/// ((analog × ISP) >> 8) × digital >> 8.
constexpr uint32_t TotalGain(uint16_t analog, uint16_t isp, uint16_t digital) {
  return ((uint32_t{analog} * isp) >> 8) * digital >> 8;
}

/// OIS bracketing modes of the bracketing-mode set: 0-2 and 4-9.
constexpr bool BracketingOisModeValid(uint32_t mode) { return mode <= 9 && mode != 3; }
/// Those of the flash trigger: 0-2 and 4-8.
constexpr bool FlashOisModeValid(uint32_t mode) { return mode <= 8 && mode != 3; }

/// The plane class that a reprocessed output's pixel format asks for; 0 leaves the section's.
constexpr uint16_t PlaneClassOf(uint16_t format) {
  if (format <= 1) return 4;
  if (format == 2) return 3;
  if (format == 3) return 2;
  if (format == 13) return 5;
  if (format == 17) return 8;
  if (format >= 20 && format <= 24) return 9;
  if (format == 16 || format == 18 || format == 19 || format > 24) return 0;
  return 1;  // 4 to 12, 14 and 15.
}

/// Planes of the reprocessed output for its pixel format: two, one or none.
constexpr size_t OutputPlanesOf(uint16_t format) {
  if (format == 0) return 2;
  if (format <= 15 || format == 17 || (format >= 20 && format <= 24)) return 1;
  return 0;
}

/// The sensor's binning type for a host binning mode.
constexpr uint32_t BinningTypeOf(uint16_t mode) {
  if (mode >= 4 && mode <= 6) return 1;
  if (mode >= 7 && mode <= 9) return 4;
  return 2;
}

/// The projector's seven temperatures as the reply orders them, × 100 truncated toward zero:
/// each group of three turned by one place (2, 3, 1 and 5, 6, 4), then the seventh.
inline std::array<int32_t, 7> ProjectorTemperatureReply(const std::array<float, 7>& celsius) {
  constexpr size_t kOrder[7] = {1, 2, 0, 4, 5, 3, 6};
  std::array<int32_t, 7> reply{};
  for (size_t n = 0; n < 7; ++n) {
    reply[n] = base::SaturateCast<int32_t>(static_cast<double>(celsius[kOrder[n]]) * 100.0);
  }
  return reply;
}

/// The check byte of a key: the two's complement of the 8-bit sum of its bytes.
template <typename Bytes>
constexpr uint8_t CheckByte(const Bytes& bytes) {
  uint8_t sum = 0;
  for (const auto b : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b));
  return static_cast<uint8_t>(-sum);
}

}  // namespace q6isp::controller::math
