/*
 * Integer arithmetic without state: the inverse that the first function yields feeds the other
 * two.
 */
#include "cendro2/flow/inverse_weights.h"

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr int32_t kUnitWeight = 1024;
constexpr int32_t kSatdNumerator = 0x40000;

}  // namespace

// A weight of 96 with denominator 6 gives 65,536 / 96 = 682, cut toward zero; 64 gives exactly
// 1,024.
int32_t InverseLumaWeight(int32_t weight, uint32_t log2_denominator) {
  const int32_t unit = kUnitWeight << (log2_denominator & 7);
  if (weight == 0) return kUnitWeight;
  if (weight == -1) return -unit;
  return unit / weight;
}

uint32_t InverseWeightWord(int32_t inverse, int32_t offset) {
  return (static_cast<uint32_t>(-offset) & 0xFF) << 16 | (static_cast<uint32_t>(inverse) & 0x3FFF);
}

uint32_t SatdScale(int32_t inverse) {
  return static_cast<uint32_t>(
      base::DivideOrZero(kSatdNumerator, int32_t{static_cast<int16_t>(inverse)}));
}

}  // namespace cendro
