#include "cendro2/hevc/hevc_lrme_words.h"

#include <algorithm>

namespace cendro {
namespace {

constexpr uint32_t kLowestQp = 12, kHighestQp = 51;
/// round(2^((QP - 12) / 6)) for QP 12 to 51.
constexpr std::array<uint32_t, kHighestQp - kLowestQp + 1> kLambdaSteps = {
    1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  6,  6,  7,  8,  9,
    10, 11, 13, 14, 16, 18, 20, 23, 25, 29, 32, 36, 40, 45, 51, 57, 64, 72, 81, 91};

/// The fixed-point step of one lambda word: a value in steps of 0xB000 over a 0x8000 base.
uint32_t Stepped(uint32_t value, uint32_t mask) { return (0x8000 + value * 0xB000) & mask; }

}  // namespace

std::array<uint32_t, 4> LrmeLambdaWords(uint32_t scale, uint32_t qp) {
  const uint32_t s = scale * kLambdaSteps[std::clamp(qp, kLowestQp, kHighestQp) - kLowestQp];
  const uint32_t a = ((s + 512) >> 10) & 0xFF;
  const uint32_t b = (((s >> 1) + 512) >> 10) & 0x1FF;
  const uint32_t c = ((s << 5) & 0x7FFFF80) + 0x10000;
  const uint32_t d = c & 0x7FE0000;
  return {((((s >> 1) + 512) >> 2) & 0x1FF00) | a | d,
          Stepped(a, 0x3FF000) | (((a << 6) + 512) >> 10),
          Stepped(b, 0x7FF000) | (((b << 6) + 512) >> 10),
          Stepped((c >> 17) & 0x3FF, 0xFFF000) | (((d >> 11) + 512) >> 10)};
}

}  // namespace cendro
