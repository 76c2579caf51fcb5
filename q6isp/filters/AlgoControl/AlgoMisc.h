// The coefficient calculator of algorithm control: the scaler coefficient sets that the block
// drivers write for a step, the 5 x 5 noise-filter kernels from two widths, and the inverse noise
// words from a standard-deviation table. One process-wide instance, created with the system
// configurator and deleted by it. The tables behind it are constant data (algo_misc_tables.cpp).
#pragma once

#include <cstdint>

class AlgoMisc {
 public:
  /// Coefficients of one back-end scaler set: 9 phases of 8 taps, phase-major, each phase summing
  /// to kCoeffOne.
  static constexpr unsigned kBESTaps = 8, kBESPhases = 9, kBESCoeffs = kBESTaps * kBESPhases;
  static constexpr unsigned kBESSets = 8;
  /// One full-size-scaler set: 9 taps of 16 phases, tap-major (entry = tap x 16 + phase).
  static constexpr unsigned kFSCLTaps = 9, kFSCLPhases = 16, kFSCLCoeffs = kFSCLTaps * kFSCLPhases;
  static constexpr unsigned kFSCLSets = 15;
  /// 1.0 in the coefficients' 2.13 fixed point.
  static constexpr int kCoeffOne = 8192;
  /// A step or ratio of 1.0 in 16.16.
  static constexpr uint32_t kUnitStep = 0x10000;

  virtual ~AlgoMisc() = default;

  /// Creates the process-wide instance, of the generation's class, unless it exists.
  static AlgoMisc* CreateInstance();
  static inline AlgoMisc* mpInstance = nullptr;

  /// The back-end scaler set for a step (16.16) with its index; set 0 is the identity.
  const int16_t* GetBESCoeffs(unsigned int step, signed char& index) const;
  /// The same for a four-tap vertical filter: taps 2-5 of each phase carry the weights.
  const int16_t* GetBESCoeffs4Taps(unsigned int step, signed char& index) const;
  /// The full-size-scaler set for a ratio (16.16) with its index; set 0 is the identity.
  const int16_t* GetFSCLCoeffs(uint32_t ratio, int8_t& index) const;

  /// Set indices by step, for callers that only cache them.
  static signed char BESIndexOf(uint32_t step);
  static int8_t FSCLIndexOf(uint32_t ratio);

 protected:
  AlgoMisc() = default;
};

class AlgoMiscQ8 : public AlgoMisc {
 public:
  static constexpr unsigned kKernelTerms = 9;
  static constexpr unsigned kNoiseLevels = 33;
  /// The kernels' peak.
  static constexpr int kKernelPeak = 63;

  AlgoMiscQ8() = default;

  /// Two 5 x 5 Gaussian kernels of widths sigma1 and sigma2 as the nine terms of one quadrant,
  /// term 3 dy + dx at (dx, dy) from the centre, peak kKernelPeak. A width of 0 or less gives the
  /// centre alone. The flags do not change the terms on this generation.
  static void Calc5x5Coeff(float sigma1, float sigma2, bool, int8_t first[kKernelTerms],
                           int8_t second[kKernelTerms], bool);
  /// The MBNR inverse-noise words: round(2^16 / sigma), 0 where sigma is 0 or less. The mode and
  /// the two tables do not change the words on this generation.
  static void CalcMBNRinvStdMemValue(const float stdDev[kNoiseLevels], uint32_t out[kNoiseLevels],
                                     uint8_t mode, uint16_t*, int16_t*);
  /// The multi-scale MBNR inverse-standard-deviation words, from whole standard deviations:
  /// round(2^16 / sigma), 0 for sigma 0. The scale does not change the words on this generation.
  static void CalcMsMBNRinvStdMemValue(const uint32_t stdDev[kNoiseLevels],
                                       uint32_t out[kNoiseLevels], uint8_t scale);
};
