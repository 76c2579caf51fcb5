// Slot 1 of every tile: the correlation records of the tiles around it, in both directions,
// merged and turned into one disparity with its confidence; valid when the merged contrast is
// high enough for that confidence.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/focus_map_records.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

using namespace tile_flags;

// The running total for one tile's window, started afresh at zero for each tile. The contrast is
// summed record by record instead of being taken from the merged sums, where a mere difference in
// brightness between records would count as variance.
struct Merged {
  CorrelationRecord record{};
  uint32_t contrast = 0;
};

void AddRecord(const Params& params, const CorrelationRecord& record, Merged& merged) {
  // With `recordTest` at 0 even records that failed their tests are merged.
  if (params.recordTest != 0 && record.recordValid == 0) return;
  for (uint32_t g = 0; g < kCorrelationGroups; ++g) {
    CorrelationRecord::Group& to = merged.record.groups[g];
    const CorrelationRecord::Group& from = record.groups[g];
    to.sumL += from.sumL, to.sumL2 += from.sumL2, to.sumR += from.sumR;
    to.sumLR += from.sumLR, to.sumR2 += from.sumR2;
  }
  merged.record.sampleCount += record.sampleCount;
  merged.contrast +=
      focus_map::Contrast(record, params.noiseSq, static_cast<float>(params.mergedContrastScale));
}

/// The records of direction `d` that tile (x, y) of the chunk contributes.
void AddTile(const Context& context, uint32_t d, uint32_t x, uint32_t y, Merged& merged) {
  const BandLayout& bands = context.geometry.bands[d];
  const uint32_t across = d == 0 ? y : x;
  const uint32_t along = d == 0 ? x : y;
  // A tile past the last column has no record; without this test its index would land on the next
  // band's first records.
  if (along >= bands.tileColumns) return;
  // The last tile can have fewer bands: with 2 per tile and 7 in all, tile 3 gets band 6 alone.
  const uint32_t end = std::min((across + 1) * bands.bandsPerTile, bands.bandCount);
  for (uint32_t band = across * bands.bandsPerTile; band < end; ++band) {
    const uint32_t index = band * bands.tileColumns + along;
    if (index >= kMaxCorrelationRecords) break;
    AddRecord(context.params, context.tileCorr[d][index], merged);
  }
}

/// The contrast a merged window needs: falling linearly from `mergedContrastHigh` at the least
/// confidence to `mergedContrastLow` at confidence 1.
bool Valid(const Params& params, float confidence, uint32_t contrast) {
  // Written as a negation so that a NaN confidence is rejected too.
  if (!(confidence > params.mergedMinConfidence)) return false;
  const float span = params.mergedMinConfidence != 1 ? 1 - params.mergedMinConfidence : 1;
  const float fall = (confidence - params.mergedMinConfidence) *
                     static_cast<float>(params.mergedContrastHigh - params.mergedContrastLow) /
                     span;
  // With high 1000, low 200 and least confidence 0.5, a confidence of 0.75 gives a fall of 0.25 *
  // 800 / 0.5 = 400, so the contrast must exceed 600.
  const uint32_t needed = static_cast<uint32_t>(static_cast<int32_t>(params.mergedContrastHigh) -
                                                base::SaturateCast<int32_t>(fall));
  return contrast > needed;
}

}  // namespace

// Has to run after MeasureFocusMap, which makes and tests the records merged here.
void FocusMapTileResults(Context& context) {
  const Geometry& geometry = context.geometry;
  const Params& params = context.params;
  // A window of 3 gives radius 1, so 3 x 3 tiles; an even 4 covers 5 x 5, as 5 does.
  const int32_t radius = params.focusMapWindow / 2;
  const uint32_t step = geometry.bands[0].step;
  const float q =
      geometry.patternKind > 4 ? 0 : static_cast<float>(base::DivideOrZero(8u, step) / 2);
  for (int32_t y = 0; y < geometry.tilesY; ++y) {
    for (int32_t x = 0; x < geometry.tilesX; ++x) {
      Merged merged;
      for (int32_t dy = -radius; dy <= radius; ++dy) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          // The window is clipped at the grid's edge: at radius 1 a corner tile merges 4 tiles,
          // and its contrast is not scaled up to make good the other 5.
          if (nx < 0 || ny < 0 || nx >= geometry.tilesX || ny >= geometry.tilesY) continue;
          for (uint32_t d = 0; d < 2; ++d) {
            if (focus_map::Measures(geometry, d)) AddTile(context, d, nx, ny, merged);
          }
        }
      }
      float disparity, confidence;
      estimateTileDisparity(params, merged.record, disparity, confidence);
      // If no record was merged the contrast is 0, which cannot exceed any unsigned threshold, so
      // the slot comes out invalid.
      const bool valid = Valid(params, confidence, merged.contrast);
      const uint32_t index = static_cast<uint32_t>(y * geometry.tilesX + x);
      // The index only grows, so no later tile would fit either.
      if (index >= kMaxTiles) return;
      TileResult::MapSlot& slot = context.output.tiles[index].map;
      slot.confidence = static_cast<uint32_t>(base::SaturateCast<int32_t>(confidence * 1000));
      slot.contrast = valid ? merged.contrast : 0;
      // Written for invalid tiles as well; readers must go by the flags.
      slot.defocus = params.defocusGain * params.shiftGain * (disparity * q - params.shiftOffset);
      slot.zero[0] = slot.zero[1] = 0;
      slot.flags = valid ? (kFromMap | kValid) : (kFromMap | kLowConfidence);
    }
  }
}

}  // namespace PDAF::PixelEngine::pass
