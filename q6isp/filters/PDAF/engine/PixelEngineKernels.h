// The inner routines of the pixel pass: cell accumulation (each in a scalar form and an 8-lane
// vector form that give the same sums but where noted), the cell estimate, the gain mismatch, and
// the focus-map profiles, correlation and tile disparity. Called only by the pass, on its thread;
// they check nothing: the pass and set-up keep every index inside the Context.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/engine/PixelEngineReaders.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine {

// Cell accumulation: one sample row into the cells it crosses, starting at `cellRow`. `n` and `q`
// count steps (pairs for the pair routines); `t` toggles the phase after each step; `counter`
// rises by one a step. Split kinds 1 and 3; packed kinds 1 and 3; split kind 4; packed kind 4.
void accumulateCellRow(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t, const SubReader& unit0,
                       const SubReader& unit1, CellAccumulator* cellRow, uint32_t& counter);
void accumulateCellRowVector(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                             const SubReader& unit0, const SubReader& unit1,
                             CellAccumulator* cellRow, uint32_t& counter);
void accumulatePackedCellRow(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                             const SubReader& unit0, const SubReader& unit1,
                             CellAccumulator* cellRow, uint32_t& counter);
void accumulatePackedCellRowVector(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                                   const SubReader& unit0, const SubReader& unit1,
                                   CellAccumulator* cellRow, uint32_t& counter);
void accumulateCellRowPairs(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                            const SubReader& unit1, CellAccumulator* cellRow, uint32_t& counter);
void accumulateCellRowPairsVector(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                                  const SubReader& unit1, CellAccumulator* cellRow,
                                  uint32_t& counter);
void accumulatePackedCellRowPairs(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                                  const SubReader& unit1, CellAccumulator* cellRow,
                                  uint32_t& counter);
void accumulatePackedCellRowPairsVector(int32_t n, uint32_t q, int8_t phaseShift,
                                        const SubReader& unit0, const SubReader& unit1,
                                        CellAccumulator* cellRow, uint32_t& counter);

/// One reduced cell histogram into its result; `blendGain` leans the weights toward the side
/// that holds more of the histogram.
void estimateCellDefocus(const ReducedCell& cell, CellResult& result, float blendGain);
/// The worst relative gain mismatch of the phases that the pattern kind examines; -1 for none.
[[nodiscard]] float maxChannelGainMismatch(uint32_t patternKind, const ChannelSums& sums);

// Focus-map profiles of one band, into the scratch profiles of `context`.
void buildHorizontalProfiles(const Context& context, uint16_t rows, UnitReader readers[2],
                             uint16_t* left, uint16_t* right, uint16_t* saturation);
void buildHorizontalProfilesPacked(const Context& context, uint16_t rows, UnitReader readers[2],
                                   uint16_t* left, uint16_t* right, uint16_t* saturation);
void buildVerticalProfiles(const Context& context, uint32_t firstColumn, uint16_t samples,
                           const UnitReader readers[2], uint16_t* left, uint16_t* right,
                           uint16_t* saturation);
void buildVerticalProfilesPacked(const Context& context, uint32_t firstColumn, uint16_t samples,
                                 const UnitReader readers[2], uint16_t* left, uint16_t* right,
                                 uint16_t* saturation);

/// The shift range as the correlation reads it from the parameters.
struct ShiftRange {
  uint32_t enable;
  int32_t shiftMin;
  int32_t shiftMax;
};
/// Resamples both profiles and adds every tile's correlation sums of the band into its records.
void accumulateCorrelation(bool useVectors, const BandLayout& layout, ShiftRange range,
                           const uint16_t* left, const uint16_t* right, uint16_t* resampledLeft,
                           uint16_t* resampledRight, CorrelationRecord* records);
/// Writes the five sums of eight shifts: left[i] against right[i - 8 + j], j = 0-7.
void correlateEightShiftsVector(int32_t samples, const uint16_t* left, const uint16_t* right,
                                float out[40]);
/// The disparity in profile samples and its confidence (0-1) of one record.
void estimateTileDisparity(const Params& params, const CorrelationRecord& record, float& disparity,
                           float& confidence);

}  // namespace PDAF::PixelEngine
