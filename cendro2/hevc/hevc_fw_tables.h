// Constant tables of the micro-processors' firmware parameters for HEVC pictures: the lambda
// rows of mode decision and reconstruction, the register forms of matrix entries and of 11-bit
// pairs, and the quantisation matrices that each scaling-list mode selects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace cendro {

/// round(2^((q - 12) / 6)) with q the QP clamped to 12..51.
uint32_t LambdaStep(uint32_t qp);

/// Mode decision's lambda of row `row` (0 to 2; larger rows count as 2) at a QP of 0 to 63, and
/// its root.
uint32_t ModeLambda(uint32_t row, uint32_t qp);
uint32_t ModeLambdaRoot(uint32_t row, uint32_t qp);

/// The reconstruction's lambda root at the luma QP with its bit-depth offset (0 to 63).
uint32_t ReconstructionLambda(bool intra, uint32_t qp_prime);

/// A matrix entry (1 to 255) with its reciprocal in bits 16 to 29.
constexpr uint32_t MatrixWord(uint32_t entry) {
  return entry | ((65536 / (entry == 0 ? 1 : entry)) & 0x3FFF) << 16;
}

/// An 11-bit value in both halves of the word.
constexpr uint32_t PairWord(uint32_t value) { return (value & 0x7FF) | (value & 0x7FF) << 16; }

/// The matrices of one scaling-list mode, each row by row: mode decision's 4x4 intra, 4x4 inter,
/// 8x8 intra and 8x8 inter, and the reconstruction's four 4x4 and four 8x8 slots.
struct QuantisationMatrices {
  std::array<const uint8_t*, 4> decision;
  std::array<const uint8_t*, 4> reconstruction4x4;
  std::array<const uint8_t*, 4> reconstruction8x8;
};

/// Nothing for the modes that write no matrix (3 to 7 and above 9).
std::optional<QuantisationMatrices> MatricesForMode(uint32_t mode);

}  // namespace cendro
