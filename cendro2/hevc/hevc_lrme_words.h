// Words of the low-resolution motion search that follow from numbers alone: the four lambda words
// of a QP, and the inverse of a luma weight that both codecs share.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/flow/inverse_weights.h"

namespace cendro {

/// The lambda words of registers 0x1150134, 0x1150144, 0x1150154 and 0x1150164 (each written to
/// four in a row), for the controller's lambda scale (1,024 is one) and the pass's QP.
std::array<uint32_t, 4> LrmeLambdaWords(uint32_t scale, uint32_t qp);

}  // namespace cendro
