// Set selection by step and the computed kernels and inverse noise words.
#include "q6isp/filters/AlgoControl/AlgoMisc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/filters/AlgoControl/algo_misc_tables.h"

namespace {

/// A set for each band of steps: the first whose limit the step is below. The identity set 0 is
/// for a step of exactly 1.0, the last set for any step above the last limit.
struct StepBand {
  uint32_t below;
  int8_t set;
};

// Our own bands for the back-end scaler: enlarging, then reductions up to 1.25, 1.5, 2, 2.5, 3.
constexpr StepBand kBESBands[] = {
    {0x10000, 1}, {0x14000, 2}, {0x18000, 3}, {0x20000, 4}, {0x28000, 5}, {0x30000, 6},
};
constexpr int8_t kBESLast = 7;

constexpr StepBand kFSCLBands[] = {
    {0x10000, 1}, {67536, 2},  {69502, 3},   {74745, 4},   {87197, 5},   {109479, 6},  {116557, 7},
    {120030, 8},  {123504, 9}, {131106, 10}, {144213, 11}, {183534, 12}, {196642, 13},
};
constexpr int8_t kFSCLLast = 14;

template <size_t kCount>
constexpr int8_t SetOf(uint32_t step, const StepBand (&bands)[kCount], int8_t last) {
  if (step == algo_misc::kUnitStep) return 0;
  for (const StepBand& band : bands) {
    if (step < band.below) return band.set;
  }
  return last;
}

static_assert(SetOf(0x10000, kFSCLBands, kFSCLLast) == 0);
static_assert(SetOf(0xFFFF, kFSCLBands, kFSCLLast) == 1);
static_assert(SetOf(0x10001, kFSCLBands, kFSCLLast) == 2);
static_assert(SetOf(196642, kFSCLBands, kFSCLLast) == 14);

/// One kernel's quadrant: term 3 dy + dx = round(peak x exp(-(dx^2 + dy^2) / (2 sigma^2))).
void GaussianQuadrant(float sigma, int8_t* terms) {
  std::fill_n(terms, algo_misc::kKernelTerms, int8_t{0});
  if (!(sigma > 0.0f)) {
    terms[0] = algo_misc::kKernelPeak;
    return;
  }
  const float twoSigmaSquared = 2.0f * sigma * sigma;
  for (int dy = 0; dy < 3; ++dy) {
    for (int dx = 0; dx < 3; ++dx) {
      const float weight = std::exp(-static_cast<float>(dx * dx + dy * dy) / twoSigmaSquared);
      terms[3 * dy + dx] = base::SaturateCast<int8_t>(
          std::floor(static_cast<float>(algo_misc::kKernelPeak) * weight + 0.5f));
    }
  }
}

}  // namespace

namespace algo_misc {

int8_t BESIndexOf(uint32_t step) { return SetOf(step, kBESBands, kBESLast); }
int8_t FSCLIndexOf(uint32_t ratio) { return SetOf(ratio, kFSCLBands, kFSCLLast); }

}  // namespace algo_misc

constinit AlgoMisc* AlgoMisc::mpInstance = nullptr;

/// The generation's calculator, unless one exists.
void AlgoMisc::CreateInstance() {
  if (mpInstance == nullptr) mpInstance = new AlgoMiscQ8();
}

AlgoMisc::~AlgoMisc() = default;

const int16_t* AlgoMisc::GetBESCoeffs(unsigned int step, signed char& index) {
  index = algo_misc::BESIndexOf(step);
  return algo_misc::BESSet(static_cast<unsigned>(index), false);
}

/// Taps 2-5 of each phase carry the weights.
const int16_t* AlgoMisc::GetBESCoeffs4Taps(unsigned int step, signed char& index) {
  index = algo_misc::BESIndexOf(step);
  return algo_misc::BESSet(static_cast<unsigned>(index), true);
}

const int16_t* AlgoMisc::GetFSCLCoeffs(uint32_t ratio, int8_t& index) {
  index = algo_misc::FSCLIndexOf(ratio);
  return algo_misc::FSCLSet(static_cast<unsigned>(index));
}

/// Each kernel is round(63 exp(-(dx^2 + dy^2) / (2 sigma^2))) over one quadrant; a width of 0 or
/// less gives the centre alone. The flags do not change the terms on this generation.
void AlgoMiscQ8::Calc5x5Coeff(float sigma1, float sigma2, bool, int8_t first[9], int8_t second[9],
                              bool) {
  GaussianQuadrant(sigma1, first);
  GaussianQuadrant(sigma2, second);
}

/// round(2^16 / sigma), 0 where sigma is 0 or less. The mode and the two tables do not change the
/// words on this generation.
void AlgoMiscQ8::CalcMBNRinvStdMemValue(const float deviations[33], uint32_t out[33], uint8_t,
                                        uint16_t*, int16_t*) {
  for (unsigned i = 0; i < algo_misc::kNoiseLevels; ++i) {
    const double sigma = deviations[i];
    out[i] = sigma > 0.0 ? base::SaturateCast<uint32_t>(std::floor(65536.0 / sigma + 0.5)) : 0;
  }
}

/// From the noise model's standard deviations, in 16.16: round(2^16 / sigma) = round(2^32 / word),
/// in 64 bits and saturated, 0 for sigma 0. The scale does not change the words on this generation.
void AlgoMiscQ8::CalcMsMBNRinvStdMemValue(const uint32_t deviations[33], uint32_t memory[33],
                                          uint8_t) {
  for (unsigned i = 0; i < algo_misc::kNoiseLevels; ++i) {
    const uint64_t word = deviations[i];
    memory[i] =
        base::SaturateCast<uint32_t>(base::DivideOrZero((uint64_t{1} << 32) + word / 2, word));
  }
}
