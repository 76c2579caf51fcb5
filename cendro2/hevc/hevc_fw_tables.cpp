#include "cendro2/hevc/hevc_fw_tables.h"

#include <algorithm>
#include <cmath>

#include "cendro2/bitstream/hevc_scaling_lists.h"

namespace cendro {
namespace {

constexpr uint32_t kLowestQp = 12, kHighestQp = 51;
/// The weights of the three lambda rows, and of the reconstruction's intra and other rows.
constexpr std::array<double, 3> kRowWeights = {0.57, 0.66, 0.73};
constexpr double kIntraWeight = 0.57, kInterWeight = 0.66;
constexpr uint32_t kLambdaCap = 1048575;

/// c x 2^((max(QP, 12) - 12) / 3).
double Scaled(double weight, uint32_t qp) {
  return weight * std::exp2(static_cast<double>(std::max(qp, kLowestQp) - kLowestQp) / 3.0);
}

double RowWeight(uint32_t row) { return kRowWeights[std::min<uint32_t>(row, 2)]; }

// clang-format off
constexpr std::array<uint8_t, 16> kFlat4x4 = [] { std::array<uint8_t, 16> m{}; m.fill(16); return m; }();
constexpr std::array<uint8_t, 64> kFlat8x8 = [] { std::array<uint8_t, 64> m{}; m.fill(16); return m; }();
/// The standard's default 8x8 matrices.
constexpr uint8_t kDefaultIntra8x8[] = {
    16, 16, 16, 16, 17, 18, 21, 24,
    16, 16, 16, 16, 17, 19, 22, 25,
    16, 16, 17, 18, 20, 22, 25, 29,
    16, 16, 18, 21, 24, 27, 31, 36,
    17, 17, 20, 24, 30, 35, 41, 47,
    18, 19, 22, 27, 35, 44, 54, 65,
    21, 22, 25, 31, 41, 54, 70, 88,
    24, 25, 29, 36, 47, 65, 88, 115};
constexpr uint8_t kDefaultInter8x8[] = {
    16, 16, 16, 16, 17, 18, 20, 24,
    16, 16, 16, 17, 18, 20, 24, 25,
    16, 16, 17, 18, 20, 24, 25, 28,
    16, 17, 18, 20, 24, 25, 28, 33,
    17, 18, 20, 24, 25, 28, 33, 41,
    18, 20, 24, 25, 28, 33, 41, 54,
    20, 24, 25, 28, 33, 41, 54, 71,
    24, 25, 28, 33, 41, 54, 71, 91};
constexpr uint8_t kSteep4x4[] = {
    16, 16, 16, 21,
    16, 16, 18, 25,
    16, 18, 31, 51,
    21, 25, 51, 109};
constexpr uint8_t kSteep8x8[] = {
    16, 16, 16, 18, 21, 26, 36, 50,
    16, 16, 17, 18, 21, 28, 38, 53,
    16, 17, 19, 21, 27, 34, 45, 64,
    18, 18, 21, 27, 35, 45, 61, 86,
    21, 21, 27, 35, 48, 65, 89, 125,
    26, 28, 34, 45, 65, 93, 135, 198,
    36, 38, 45, 61, 89, 135, 207, 255,
    50, 53, 64, 86, 125, 198, 255, 255};
constexpr uint8_t kReconstructionRamps[4][16] = {
    {16, 16, 36, 56, 16, 26, 46, 66, 36, 46, 66, 86, 56, 66, 86, 96},
    {16, 16, 48, 80, 16, 32, 64, 96, 48, 64, 96, 128, 80, 96, 128, 144},
    {16, 16, 32, 48, 16, 24, 40, 56, 32, 40, 56, 72, 48, 56, 72, 80},
    {16, 16, 44, 72, 16, 30, 58, 86, 44, 58, 86, 114, 72, 86, 114, 128}};
constexpr uint8_t kDecisionIntraRamp[] = {16, 16, 24, 32, 16, 20, 28, 36, 24, 28, 36, 44, 32, 36, 44, 48};
constexpr uint8_t kDecisionInterRamp[] = {16, 16, 20, 24, 16, 18, 22, 26, 20, 22, 26, 30, 24, 26, 30, 32};
// clang-format on

}  // namespace

uint32_t LambdaStep(uint32_t qp) {
  const uint32_t q = std::clamp(qp, kLowestQp, kHighestQp);
  return static_cast<uint32_t>(std::lround(std::exp2(static_cast<double>(q - kLowestQp) / 6.0)));
}

uint32_t ModeLambda(uint32_t row, uint32_t qp) {
  const double value = std::floor(16.0 * Scaled(RowWeight(row), qp));
  return std::min(kLambdaCap, static_cast<uint32_t>(value));
}

uint32_t ModeLambdaRoot(uint32_t row, uint32_t qp) {
  return static_cast<uint32_t>(std::floor(16.0 * std::sqrt(Scaled(RowWeight(row), qp))));
}

uint32_t ReconstructionLambda(bool intra, uint32_t qp_prime) {
  const double root = std::sqrt(Scaled(intra ? kIntraWeight : kInterWeight, qp_prime));
  return 16 * static_cast<uint32_t>(std::lround(root));
}

std::optional<QuantisationMatrices> MatricesForMode(uint32_t mode) {
  const uint8_t* flat4 = kFlat4x4.data();
  const uint8_t* flat8 = kFlat8x8.data();
  const uint8_t* list_intra4 = FirmwareScalingMatrix(0, false);
  const uint8_t* list_inter4 = FirmwareScalingMatrix(0, true);
  const uint8_t* list_intra8 = FirmwareScalingMatrix(1, false);
  const uint8_t* list_inter8 = FirmwareScalingMatrix(1, true);
  switch (mode) {
    case 0:
      return QuantisationMatrices{
          {flat4, flat4, flat8, flat8}, {flat4, flat4, flat4, flat4}, {flat8, flat8, flat8, flat8}};
    case 1:
      return QuantisationMatrices{
          {flat4, flat4, kDefaultIntra8x8, kDefaultInter8x8},
          {flat4, flat4, flat4, flat4},
          {kDefaultIntra8x8, kDefaultIntra8x8, kDefaultInter8x8, kDefaultInter8x8}};
    case 2:
      return QuantisationMatrices{
          {kDecisionIntraRamp, kDecisionInterRamp, kDefaultIntra8x8, kDefaultInter8x8},
          {kReconstructionRamps[0], kReconstructionRamps[1], kReconstructionRamps[2],
           kReconstructionRamps[3]},
          {kDefaultIntra8x8, kDefaultIntra8x8, kDefaultInter8x8, kDefaultInter8x8}};
    case 8:
      return QuantisationMatrices{{kSteep4x4, list_inter4, kSteep8x8, list_inter8},
                                  {kSteep4x4, kSteep4x4, kSteep4x4, list_inter4},
                                  {kSteep8x8, kSteep8x8, kSteep8x8, list_inter8}};
    case 9:
      return QuantisationMatrices{{list_intra4, list_inter4, list_intra8, list_inter8},
                                  {list_intra4, list_intra4, list_inter4, list_inter4},
                                  {list_intra8, list_intra8, list_inter8, list_inter8}};
    default:
      return std::nullopt;
  }
}

}  // namespace cendro
