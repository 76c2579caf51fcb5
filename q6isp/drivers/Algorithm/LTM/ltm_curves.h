// The fixed inputs of the local tone-mapping curves and the transfer functions that encode the RGB
// tone curve.
#pragma once

#include <array>
#include <cstddef>

#include "q6isp/drivers/Algorithm/LTM/ltm_records.h"

namespace q6isp::ltm {

/// k/64, k = 0..64: the inputs of every local curve.
extern const std::array<float, ltm_grid::kLocalPoints> localCurveInputs;
/// i/256 rounded to six decimals (0, 0.003906, 0.007812, ..., 0.996094, 1): the inputs of every
/// global curve.
extern const std::array<float, ltm_grid::kGlobalPoints> globalCurveInputs;
/// 64 entries of 1/64.
extern const std::array<float, ltm_grid::kLocalBins> uniformLocalHistogram;

/// BT.709: 4.5 x below 0.018, else 1.099 x^0.45 − 0.099.
float Bt709Oetf(float x);
/// HLG with the rounded constants b = 0.2847, c = 0.5599 and threshold 0.0833.
float HlgOetf(float x);
/// sRGB decoding.
float SrgbDecode(float x);

}  // namespace q6isp::ltm
