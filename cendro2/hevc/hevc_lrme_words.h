// Words of the low-resolution motion search that follow from numbers alone: the four lambda words
// of a QP and the inverse of a luma weight.
#pragma once

#include <array>
#include <cstdint>

namespace cendro {

/// The lambda words of registers 0x1150134, 0x1150144, 0x1150154 and 0x1150164 (each written to
/// four in a row), for the controller's lambda scale (1,024 is one) and the pass's QP.
std::array<uint32_t, 4> LrmeLambdaWords(uint32_t scale, uint32_t qp);

/// 1,024 / weight in units of 2^-denominator: 1,024 for a weight of 0.
int32_t InverseLumaWeight(int32_t weight, uint32_t log2_denominator);

}  // namespace cendro
