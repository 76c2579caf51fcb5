// The words with which the motion search and the mode decision undo a reference's explicit luma
// weight, the same for both codecs: the inverse of the weight, in units of 1/1,024, and the
// reciprocal with which ModeDecision scales its SATD costs.
#pragma once

#include <cstdint>

namespace cendro {

/// 1,024 / weight in units of 2^-denominator: 1,024 for a weight of 0, -(1,024 << denominator)
/// for -1.
int32_t InverseLumaWeight(int32_t weight, uint32_t log2_denominator);

/// The motion search's word of a weighted reference: the negated luma offset in bits 16 to 23,
/// the inverse weight's low 14 bits below.
uint32_t InverseWeightWord(int32_t inverse, int32_t offset);

/// ModeDecision's SATD scale, 0x40000 / inverse with the inverse as a signed 16-bit number; 0
/// when that number is 0.
uint32_t SatdScale(int32_t inverse);

}  // namespace cendro
