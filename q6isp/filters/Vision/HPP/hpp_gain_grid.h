// The HPP gain grid: for each tile of a 6 × 8 grid, the tile's local tone curve composed with
// three global tables and an exposure scale becomes a 65-node gain curve, the local slope of the
// composed curve at 65 evenly spaced output levels in 10-bit fixed point, rolled off near the top.
// A pure function over the caller's arrays; nothing survives a call.
#pragma once

#include <cstdint>

namespace hpp {
inline constexpr int kTileRows = 6, kTileColumns = 8;
inline constexpr int kNodes = 65;        ///< Of a tone curve and of a gain curve.
inline constexpr int kTableNodes = 257;  ///< Of lutIn, lutA and lutB.
inline constexpr int kNarrowRecord = 65, kWideRecord = 92;
}  // namespace hpp

/// `out` tile (r, c) starts at element r·outStride + 65·c, `curves` tile (r, c) at
/// r·curveStride + c·(92 when wideRecords, else 65). lutIn gives the 257 input levels at which
/// the composed curve lutB(σ(lutA(curve))) is sampled; |scale| scales the levels and its sign
/// selects the top node's factor; `gain` selects the slope. Without useCurves every tile takes
/// the identity curve and the output holds one tile 48 times.
void Zentra_hpp_compute(uint16_t* out, int32_t outStride, const uint16_t* curves,
                        int32_t curveStride, const uint32_t* lutA, const uint32_t* lutIn,
                        const uint32_t* lutB, bool wideRecords, bool useCurves, float gain,
                        float scale);
