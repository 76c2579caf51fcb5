// The coefficient calculator of algorithm control (`AlgoMisc`, and `AlgoMiscQ8` of this
// generation, declared with algorithm control's other operations): the scaler coefficient sets
// that the block drivers write for a step, the 5 x 5 noise-filter kernels from two widths, and the
// inverse noise words from a standard-deviation table. One process-wide instance, created with the
// system configurator and deleted by it. These are the layouts of its sets.
#pragma once

#include <cstdint>

class AlgoMisc {
 public:
  static AlgoMisc* mpInstance;
  /// Creates the generation's calculator unless one exists.
  static void CreateInstance();
  virtual ~AlgoMisc();
  /// The full-size scaler's coefficient set for a ratio in 16.16, and its index.
  const int16_t* GetFSCLCoeffs(uint32_t ratio, int8_t& index);
  /// The back-end scaler's 72 coefficients for a step in 16.16, and the set's index.
  const int16_t* GetBESCoeffs(unsigned int step, signed char& index);
  const int16_t* GetBESCoeffs4Taps(unsigned int step, signed char& index);
};

class AlgoMiscQ8 : public AlgoMisc {
 public:
  void Calc5x5Coeff(float sigma1, float sigma2, bool, int8_t first[9], int8_t second[9], bool);
  void CalcMBNRinvStdMemValue(const float deviations[33], uint32_t out[33], uint8_t mode,
                              uint16_t* table, int16_t* signedTable);
  void CalcMsMBNRinvStdMemValue(const uint32_t deviations[33], uint32_t memory[33], uint8_t scale);
};

namespace algo_misc {

/// One back-end scaler set: 9 phases of 8 taps, phase-major, each phase summing to kCoeffOne.
inline constexpr unsigned kBESTaps = 8, kBESPhases = 9, kBESCoeffs = kBESTaps * kBESPhases;
inline constexpr unsigned kBESSets = 8;
/// One full-size-scaler set: 9 taps of 16 phases, tap-major (entry = tap x 16 + phase).
inline constexpr unsigned kFSCLTaps = 9, kFSCLPhases = 16, kFSCLCoeffs = kFSCLTaps * kFSCLPhases;
inline constexpr unsigned kFSCLSets = 15;
/// 1.0 in the coefficients' 2.13 fixed point.
inline constexpr int kCoeffOne = 8192;
/// A step or ratio of 1.0 in 16.16.
inline constexpr uint32_t kUnitStep = 0x10000;

/// The 5 x 5 kernels: nine terms of one quadrant, term 3 dy + dx at (dx, dy) from the centre.
inline constexpr unsigned kKernelTerms = 9;
inline constexpr int kKernelPeak = 63;
inline constexpr unsigned kNoiseLevels = 33;

/// Set indices by step.
int8_t BESIndexOf(uint32_t step);
int8_t FSCLIndexOf(uint32_t ratio);

}  // namespace algo_misc
