// The focus map's band loops: the profiles of every band of rows (and, for pattern kinds with
// vertical phase pairs, of columns), their correlation into the band's records, and the tests of
// each record before the records are merged into tile results.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/focus_map_records.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

struct Profiles {
  uint16_t* left;
  uint16_t* right;
  uint16_t* saturation;
  uint16_t* resampledLeft;
  uint16_t* resampledRight;
};

uint16_t* ScratchOf(Context& context, ScratchIndex index) {
  return &context.scratch[context.scratchLayout[index].offset / 2];
}

Profiles ProfilesOf(Context& context) {
  return {ScratchOf(context, kLeftProfile), ScratchOf(context, kRightProfile),
          ScratchOf(context, kSaturationCounts), ScratchOf(context, kResampledLeft),
          ScratchOf(context, kResampledRight)};
}

void ClearScratch(Context& context) {
  for (uint32_t i = 0; i < kScratchBuffers; ++i) {
    const ScratchBuffer& buffer = context.scratchLayout[i];
    std::memset(reinterpret_cast<std::byte*>(context.scratch) + buffer.offset, 0, buffer.length);
  }
}

/// Scales the band's sums to its depth, as 16-bit values.
void Scale(uint32_t entries, uint32_t depth, uint16_t* left, uint16_t* right) {
  const uint32_t g = base::DivideOrZero(128u, depth);
  for (uint32_t i = 0; i < entries; ++i) {
    left[i] = static_cast<uint16_t>((left[i] * g) >> 5);
    right[i] = static_cast<uint16_t>((right[i] * g) >> 5);
  }
}

/// Step `i` of a row through unit 0's sub-reader, then unit 1's; null past both.
const uint16_t* StepAt(const SubReader& unit0, const SubReader& unit1, uint32_t i, Layout layout,
                       size_t step) {
  const bool split = layout == Layout::kSplit;
  if (i < unit0.count) return (split ? unit0.pixels : unit0.phases) + i * step;
  i -= unit0.count;
  if (i < unit1.count) return (split ? unit1.pixels : unit1.phases) + i * step;
  return nullptr;
}

/// Kinds 2 and 4: the horizontal profiles of a band, from each step's two phases.
void HorizontalByPass(Context& context, uint32_t rows, UnitReader readers[2], Layout layout,
                      const Profiles& p) {
  const uint32_t entries = static_cast<uint32_t>(context.geometry.unitsX);
  const bool split = layout == Layout::kSplit;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t i = 0; i < entries; ++i) {
      const uint16_t* at = StepAt(readers[0].sub[0], readers[1].sub[0], i, layout, split ? 4 : 8);
      if (at == nullptr) break;
      const uint16_t first = split ? at[0] >> 6 : at[3] >> 2;
      const uint16_t second = split ? at[2] >> 6 : at[7] >> 2;
      p.left[i] = static_cast<uint16_t>(p.left[i] + first);
      p.right[i] = static_cast<uint16_t>(p.right[i] + second);
    }
    AdvanceRow(readers[0], 0, layout);
    AdvanceRow(readers[1], 0, layout);
  }
  Scale(entries, rows, p.left, p.right);
}

/// Kind 4, packed: the vertical profiles of a band of columns, walking sub-reader 1 down the rows
/// of copies of the readers.
void VerticalByPass(Context& context, uint32_t firstColumn, uint32_t columns,
                    const UnitReader readers[2], const Profiles& p) {
  UnitReader walk[2] = {readers[0], readers[1]};
  const uint32_t entries = static_cast<uint32_t>(context.geometry.unitsY);
  for (uint32_t j = 0; j < entries; ++j) {
    uint32_t left = 0, right = 0;
    for (uint32_t s = 0; s < columns; ++s) {
      const uint16_t* at =
          StepAt(walk[0].sub[1], walk[1].sub[1], firstColumn + s, Layout::kPacked, 8);
      if (at == nullptr) break;
      left += at[3] >> 2;
      right += at[7] >> 2;
    }
    p.left[j] = static_cast<uint16_t>(left);
    p.right[j] = static_cast<uint16_t>(right);
    AdvanceRow(walk[0], 1, Layout::kPacked);
    AdvanceRow(walk[1], 1, Layout::kPacked);
  }
  Scale(entries, columns, p.left, p.right);
}

ShiftRange RangeOf(const Params& params) {
  return {params.focusMapEnable, params.shiftMin, params.shiftMax};
}

void HorizontalBands(Context& context, UnitReader readers[2], Layout layout) {
  const BandLayout& bands = context.geometry.bands[0];
  if (bands.bandsPerTile == 0) return;
  const uint32_t kind = context.geometry.patternKind;
  const Profiles p = ProfilesOf(context);
  const bool vector = context.engineImpl == kEngineVector;
  uint32_t rowsLeft = static_cast<uint32_t>(std::max(context.geometry.unitsY, 0));
  for (uint32_t b = 0; b < bands.bandCount; ++b) {
    const uint32_t rows = std::min(bands.bandUnits[b % bands.bandsPerTile], rowsLeft);
    ClearScratch(context);
    if (kind == 2 || kind == 4) {
      HorizontalByPass(context, rows, readers, layout, p);
    } else if (layout == Layout::kSplit) {
      buildHorizontalProfiles(context, static_cast<uint16_t>(rows), readers, p.left, p.right,
                              p.saturation);
    } else {
      buildHorizontalProfilesPacked(context, static_cast<uint16_t>(rows), readers, p.left, p.right,
                                    p.saturation);
    }
    const uint32_t first = b * bands.tileColumns;
    if (first < kMaxCorrelationRecords) {
      accumulateCorrelation(vector, bands, RangeOf(context.params), p.left, p.right,
                            p.resampledLeft, p.resampledRight, &context.tileCorr[0][first]);
    }
    rowsLeft -= rows;
  }
}

void VerticalBands(Context& context, const UnitReader readers[2], Layout layout) {
  const BandLayout& bands = context.geometry.bands[1];
  if (bands.bandsPerTile == 0) return;
  const uint32_t kind = context.geometry.patternKind;
  const Profiles p = ProfilesOf(context);
  const bool vector = context.engineImpl == kEngineVector;
  uint32_t columnsLeft = static_cast<uint32_t>(std::max(context.geometry.unitsX, 0));
  uint32_t firstColumn = 0;
  for (uint32_t b = 0; b < bands.bandCount; ++b) {
    const uint32_t columns = std::min(bands.bandUnits[b % bands.bandsPerTile], columnsLeft);
    ClearScratch(context);
    if (kind == 1 || kind == 3) {
      if (layout == Layout::kSplit) {
        buildVerticalProfiles(context, firstColumn, static_cast<uint16_t>(columns), readers, p.left,
                              p.right, p.saturation);
      } else {
        buildVerticalProfilesPacked(context, firstColumn, static_cast<uint16_t>(columns), readers,
                                    p.left, p.right, p.saturation);
      }
    } else if (kind == 4 && layout == Layout::kPacked) {
      VerticalByPass(context, firstColumn, columns, readers, p);
    }
    const uint32_t first = b * bands.tileColumns;
    if (first < kMaxCorrelationRecords) {
      accumulateCorrelation(vector, bands, RangeOf(context.params), p.left, p.right,
                            p.resampledLeft, p.resampledRight, &context.tileCorr[1][first]);
    }
    firstColumn += columns;
    columnsLeft -= columns;
  }
}

void TestRecords(Context& context) {
  const Params& params = context.params;
  for (uint32_t d = 0; d < 2; ++d) {
    if (!focus_map::Measures(context.geometry, d)) continue;
    const BandLayout& bands = context.geometry.bands[d];
    const uint32_t records = std::min(bands.bandCount * bands.tileColumns, kMaxCorrelationRecords);
    for (uint32_t i = 0; i < records; ++i) {
      CorrelationRecord& record = context.tileCorr[d][i];
      record.recordContrast = focus_map::Contrast(record, params.noiseSq, 65536.0f);
      estimateTileDisparity(params, record, record.recordDisparity, record.recordConfidence);
      record.recordValid = record.recordConfidence >= params.recordMinConfidence &&
                           record.recordContrast >= params.recordMinContrast;
    }
  }
}

}  // namespace

void MeasureFocusMap(Context& context, UnitReader readers[2], Layout layout) {
  HorizontalBands(context, readers, layout);
  if (focus_map::Measures(context.geometry, 1)) VerticalBands(context, readers, layout);
  if (context.params.recordTest != 0) TestRecords(context);
}

}  // namespace PDAF::PixelEngine::pass
