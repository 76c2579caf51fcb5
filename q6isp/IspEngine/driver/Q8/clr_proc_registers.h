// Register offsets of the colour-processing block that more than one of its driver's files use.
#pragma once

#include <cstdint>

#include "base/arithmetic.h"

namespace clr_reg {

/// floor(2^32 / v) kept to 32 bits: 0 for v = 0, and for v = 1, whose quotient does not fit.
inline uint32_t Reciprocal(uint32_t v) {
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{1} << 32, uint64_t{v}));
}

inline constexpr uint32_t kHistControl = 0x68000;
inline constexpr uint32_t kInputSize = 0x68004;
inline constexpr uint32_t kLTMControl = 0x68038;
inline constexpr uint32_t kLTMGridOffsetX = 0x68090, kLTMGridOffsetY = 0x68094;
inline constexpr uint32_t kLTMGridStepX = 0x68098, kLTMGridStepY = 0x6809C;
inline constexpr uint32_t kGOC1Block = 0x68240, kGOC2Block = 0x68368;
inline constexpr uint32_t kCCMControl = 0x682A4;
inline constexpr uint32_t kCLUTControl = 0x68320;
inline constexpr uint32_t kGammaControl = 0x683CC;
inline constexpr uint32_t kRGBHistControl = 0x683DC;
inline constexpr uint32_t kCSCControl = 0x684E0;
inline constexpr uint32_t kLCEControl = 0x6855C;
inline constexpr uint32_t kBEInputSize = 0x6C000, kBEOutputSize = 0x6C004;
inline constexpr uint32_t kBEControl = 0x6C008;
inline constexpr uint32_t kSBMControl = 0x6C038;
inline constexpr uint32_t kHPPControl = 0x6C054;
inline constexpr uint32_t kYSHControl = 0x6C0BC;
inline constexpr uint32_t kYSHLevels = 0x6C0C0;
inline constexpr unsigned kYSHLevelWords = 33;
inline constexpr uint32_t kYSHMode = 0x6C1A8, kYSHMode2 = 0x6C1AC;
inline constexpr uint32_t kCPPControl = 0x6C1F8;
inline constexpr uint32_t kBHistControl = 0x6C224;
inline constexpr uint32_t kHDECControl = 0x6C254;
inline constexpr uint32_t kBECSC1Control = 0x6C278;
inline constexpr uint32_t kTileControl = 0x6C408;

// LTM control word fields.
inline constexpr unsigned kLTMBypass = 0, kLTCEnable = 1, kLTMGlobalCCM = 2, kLTMLocalCCM = 3,
                          kLTMHorzFilter = 6, kLTMSelMix = 8, kLTMwMixLUT = 9, kLTMBit10 = 10,
                          kLTMGTC = 11;

// Shadow tables of the block.
inline constexpr uint32_t kTableWMix = 108, kTableCompGain = 112, kTableCLUT = 114,
                          kTableCLUTPreGamma = 115, kTableGamma = 116, kTableRGBHist = 117,
                          kTableLCEGain = 119, kTableSBMReciprocal = 121, kTableSBMWMix = 122,
                          kTableYSHTransfer = 124, kTableYSHLevel = 125, kTableYSHLumaGain = 126,
                          kTableBHist = 130;

}  // namespace clr_reg
