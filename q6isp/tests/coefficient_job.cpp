// Algorithm control's coefficient calculator: one instance, set selection by the step bands, sets
// whose phases sum to 1.0, the 5 x 5 kernels and the inverse noise words, against values worked
// out by hand.
#include <iterator>

#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "q6isp/tests/block_driver_checks.h"
#include "q6isp/tests/block_driver_jobs.h"

namespace block_driver_test {
namespace {

// One row of a band table: a scaler step and the set index the calculator must report for it.
// Neighbouring rows such as 67535 and 67536 sit on either side of a threshold, so a comparison
// that is off by one shows as a wrong index.
struct Band {
  uint32_t step;
  int index;
};

/// Phases whose taps do not sum to 1.0, over every set of a kind.
template <typename Get>
unsigned BadPhases(Get get, unsigned sets, unsigned phases, unsigned taps, bool tapMajor) {
  unsigned bad = 0;
  for (unsigned set = 0; set < sets; ++set) {
    const int16_t* c = get(set);
    for (unsigned p = 0; p < phases; ++p) {
      int sum = 0;
      // With tapMajor the table holds tap 0 of every phase, then tap 1 of every phase: with 16
      // phases, tap 4 of phase 15 is c[79]. Otherwise the taps of a phase lie together: with eight
      // taps, tap 3 of phase 8 is c[67].
      for (unsigned t = 0; t < taps; ++t) sum += tapMajor ? c[t * phases + p] : c[p * taps + t];
      bad += sum != algo_misc::kCoeffOne;
    }
  }
  return bad;
}

// A step in the middle of each band, for the sums: the sets are reached only by step.
constexpr uint32_t kFSCLSteps[] = {0x10000, 0xF000, 66000,  68000,  72000,  80000,  100000, 113000,
                                   118000,  122000, 127000, 137000, 160000, 190000, 300000};
// Entry n must select set n, because Sets uses the set number as the subscript. 0x12000, for
// instance, lies between 0x10001 (set 2) and 0x14000 (set 3), so it reaches set 2.
constexpr uint32_t kBESSteps[] = {0x10000, 0xC000,  0x12000, 0x16000,
                                  0x1C000, 0x24000, 0x2C000, 0x40000};

void Selection(AlgoMisc& misc) {
  // The bands of the full-size scaler.
  constexpr Band kFSCL[] = {{0x10000, 0}, {0xFFFF, 1},  {0x10001, 2},     {67535, 2},
                            {67536, 3},   {69501, 3},   {69502, 4},       {74745, 5},
                            {87197, 6},   {109479, 7},  {116557, 8},      {120030, 9},
                            {123504, 10}, {131106, 11}, {144213, 12},     {183534, 13},
                            {196641, 13}, {196642, 14}, {0xFFFF'FFFF, 14}};
  unsigned wrong = 0;
  for (const Band& band : kFSCL) {
    // No row expects -1, so a call that leaves the index unwritten counts as wrong.
    int8_t index = -1;
    (void)misc.GetFSCLCoeffs(band.step, index);
    wrong += index != band.index;
  }
  Check("coefficients: full-size scaler bands", wrong, 0);
  constexpr Band kBES[] = {{0x10000, 0}, {0xFFFF, 1},  {0x10001, 2}, {0x14000, 3},
                           {0x17FFF, 3}, {0x18000, 4}, {0x20000, 5}, {0x28000, 6},
                           {0x2FFFF, 6}, {0x30000, 7}, {0x40000, 7}};
  wrong = 0;
  for (const Band& band : kBES) {
    signed char index = -1, index4 = -1;
    (void)misc.GetBESCoeffs(band.step, index);
    (void)misc.GetBESCoeffs4Taps(band.step, index4);
    // One row judges both tables, as the eight-tap and four-tap sets share their bands; a row
    // counts once even when both indices are off.
    wrong += index != band.index || index4 != band.index;
  }
  Check("coefficients: back-end scaler bands", wrong, 0);
}

void Sets(AlgoMisc& misc) {
  const auto fscl = [&misc](unsigned set) {
    // Only an output here: Selection is what judges the reported index.
    int8_t index;
    return misc.GetFSCLCoeffs(kFSCLSteps[set], index);
  };
  Check("coefficients: full-size scaler phases sum to 8192",
        BadPhases(fscl, algo_misc::kFSCLSets, algo_misc::kFSCLPhases, algo_misc::kFSCLTaps, true),
        0);
  const auto bes = [&misc](unsigned set) {
    signed char index;
    return misc.GetBESCoeffs(kBESSteps[set], index);
  };
  const auto bes4 = [&misc](unsigned set) {
    signed char index;
    return misc.GetBESCoeffs4Taps(kBESSteps[set], index);
  };
  Check("coefficients: back-end phases sum to 8192",
        BadPhases(bes, algo_misc::kBESSets, algo_misc::kBESPhases, algo_misc::kBESTaps, false) +
            BadPhases(bes4, algo_misc::kBESSets, algo_misc::kBESPhases, algo_misc::kBESTaps, false),
        0);
  // The identities: tap 4 of every phase of the full-size scaler, tap 3 of the back end's.
  int8_t index;
  const int16_t* identity = misc.GetFSCLCoeffs(0x10000, index);
  // The subscripts are tap * 16 + phase: tap 4 at phases 0 and 15, then tap 3 at phase 0.
  Check("coefficients: full-size identity",
        identity[4 * 16 + 0] == 8192 && identity[4 * 16 + 15] == 8192 && identity[3 * 16 + 0] == 0,
        1);
  signed char besIndex;
  const int16_t* besIdentity = misc.GetBESCoeffs(0x10000, besIndex);
  Check("coefficients: back-end identity", besIdentity[3] == 8192 && besIdentity[8 * 8 + 3] == 8192,
        1);
  // The four-tap sets weigh taps 2-5 only.
  const int16_t* four = misc.GetBESCoeffs4Taps(0x20000, besIndex);
  unsigned outside = 0;
  for (unsigned p = 0; p < algo_misc::kBESPhases; ++p) {
    for (unsigned t : {0u, 1u, 6u, 7u}) outside += four[p * 8 + t] != 0;
  }
  Check("coefficients: four-tap sets", outside, 0);
}

void Kernels(AlgoMiscQ8& misc) {
  int8_t first[9], second[9];
  misc.Calc5x5Coeff(1.0f, 0.0f, true, first, second, true);
  // round(63 exp(-(dx^2 + dy^2) / 2)), term 3 dy + dx.
  constexpr int8_t kUnitWidth[9] = {63, 38, 9, 38, 23, 5, 9, 5, 1};
  // The nine terms are the offsets 0 to 2 each way. Term 4 is dx = dy = 1: 63 exp(-1) = 23.2, so
  // 23; term 8 is dx = dy = 2: 63 exp(-4) = 1.15, so 1.
  unsigned wrong = 0;
  for (unsigned j = 0; j < 9; ++j) wrong += first[j] != kUnitWidth[j];
  Check("coefficients: width 1 kernel", wrong, 0);
  wrong = 0;
  for (unsigned j = 1; j < 9; ++j) wrong += second[j] != 0;
  // The result is 63 only if the eight outer terms are zero and the centre is 63. The cast keeps a
  // negative centre from spreading its sign bits over the count.
  Check("coefficients: width 0 is the centre alone", wrong << 8 | static_cast<uint8_t>(second[0]),
        63);
}

void InverseNoise(AlgoMiscQ8& misc) {
  float sigmas[33] = {};
  sigmas[0] = 4.0f;
  sigmas[1] = 3.0f;
  sigmas[2] = 0.0f;
  sigmas[3] = -1.0f;
  // The expected word is 65536 / sigma, so this one would need about 6.6e13, far more than 32 bits
  // hold.
  sigmas[4] = 1e-9f;
  uint32_t words[33];
  misc.CalcMBNRinvStdMemValue(sigmas, words, 0, nullptr, nullptr);
  Check("inverse noise: sigma 4 and 3", uint64_t{words[0]} << 32 | words[1],
        uint64_t{16384} << 32 | 21845);
  Check("inverse noise: sigma 0 or less", words[2] | words[3], 0);
  Check("inverse noise: a tiny sigma saturates", words[4], 0xFFFF'FFFF);
  // The noise model's deviations are 16.16: 4.0, 3.0, 0, 2^-16, 2^-15 and the largest.
  uint32_t fixed[33] = {};
  // With a 16.16 input the word is 2^32 / fixed: 2^32 / (4 << 16) = 16384. An input of 1 gives
  // 2^32, one past the largest word, while 2 gives 2^31, which still fits.
  fixed[0] = 4u << 16;
  fixed[1] = 3u << 16;
  fixed[2] = 0;
  fixed[3] = 1;
  fixed[4] = 2;
  fixed[5] = 0xFFFF'FFFF;
  misc.CalcMsMBNRinvStdMemValue(fixed, words, 128);
  Check("inverse noise: sigmas 4 and 3 in 16.16", uint64_t{words[0]} << 32 | words[1],
        uint64_t{16384} << 32 | 21845);
  Check("inverse noise: sigma 0 gives 0", words[2], 0);
  Check("inverse noise: the smallest sigma saturates", words[3], 0xFFFF'FFFF);
  Check("inverse noise: 2^31 exactly", words[4], 0x8000'0000);
  Check("inverse noise: the largest sigma", words[5], 1);
}

}  // namespace

// Runs the whole job on the one shared instance. The second CreateInstance must leave the first
// pointer in place, which the comparison with the saved copy shows.
void CoefficientCalculator() {
  AlgoMisc::CreateInstance();
  AlgoMisc* misc = AlgoMisc::mpInstance;
  AlgoMisc::CreateInstance();
  Check("coefficients: one instance", misc != nullptr && AlgoMisc::mpInstance == misc, 1);
  // The instance is of the generation's class.
  auto& q8 = *static_cast<AlgoMiscQ8*>(misc);
  Selection(*misc);
  Sets(*misc);
  Kernels(q8);
  InverseNoise(q8);
  delete AlgoMisc::mpInstance;
  // The delete leaves the static pointer dangling, so it is cleared for whoever creates or looks
  // up the instance next.
  AlgoMisc::mpInstance = nullptr;
}

}  // namespace block_driver_test
