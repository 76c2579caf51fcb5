// The focus map's geometry: how the chunk is cut into bands across each correlation direction,
// the profile samples along it, and the scratch buffers that hold the profiles.
#include "q6isp/filters/PDAF/engine/band_layout.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"

namespace PDAF::PixelEngine {

namespace {

/// Taps K and sample span S of one direction; K 0 for a direction the kind does not measure.
struct Taps {
  uint32_t k;
  uint32_t span;
};
// Rows are pattern kinds 0 to 4, columns the horizontal and the vertical direction. Kinds 0 and 2
// measure only the horizontal one.
constexpr Taps kTaps[5][2] = {
    {{7, 8}, {0, 0}}, {{7, 8}, {7, 8}}, {{7, 8}, {0, 0}}, {{12, 8}, {6, 4}}, {{12, 8}, {6, 8}},
};

// Cuts a tile into the most bands, up to 4, that each keep at least `least` units. With across 30
// and taps 7, 30 / 4 = 7 still suffices, so there are four bands.
void CutAcross(uint32_t across, uint32_t total, uint32_t taps, BandLayout& layout) {
  if (across == 0) return;
  const uint32_t least = std::min(across, taps);
  layout.minBandUnits = least;
  uint32_t bands = 1;
  for (const uint32_t g : {4u, 3u, 2u}) {
    if ((g < 4 || across > 3) && across / g >= least) {
      bands = g;
      break;
    }
  }
  layout.bandsPerTile = bands;
  // The first bands take the remainder: 30 units in four bands become 8, 8, 7 and 7.
  for (uint32_t i = 0; i < bands; ++i) layout.bandUnits[i] = across / bands + (i < across % bands);
  uint32_t count = (total / across) * bands;
  uint32_t left = total % across;
  // Counts the bands of a last, partial tile. For total 70 and across 30, two full tiles give 8
  // bands and 10 units are left; one band of 8 fits, making 9, and the last 2 units are too few
  // for another.
  for (uint32_t i = 0; i < bands && layout.bandUnits[i] <= left; ++i) {
    ++count;
    left -= layout.bandUnits[i];
  }
  if (left >= least) ++count;
  layout.bandCount = count;
}

void SamplesAlong(uint32_t along, uint32_t tileAlong, uint32_t tiles, uint32_t span,
                  BandLayout& layout) {
  const uint32_t step = span / 2;
  layout.unitsAlong = along;
  layout.step = step;
  // Setting the low bit makes the index odd: 40 units at step 4 give 156, then 157. Zero units are
  // handled apart because along - 1 would wrap.
  layout.lastSample = along == 0 ? 1 : ((along - 1) * step) | 1;
  if (tiles == 0) return;
  const uint32_t margin = base::DivideOrZero(8u, step);
  layout.marginSamples = margin * step;
  // A chunk narrower than the shift margin leaves nothing to correlate.
  const int64_t usable = (int64_t{along} - margin - 1) * step;
  layout.usableSamples = usable > 0 ? static_cast<uint32_t>(usable) : 0;
  layout.tileSamples = step * tileAlong;
  // Tiles under 16 samples get no columns, and the return also keeps a zero out of the division
  // below.
  if (layout.tileSamples < 16) return;
  // A partial column counts from 16 samples on: 148 samples in tiles of 40 give 3 columns and 28
  // left over, so 4.
  layout.tileColumns = layout.usableSamples / layout.tileSamples +
                       (layout.usableSamples % layout.tileSamples > 15 ? 1 : 0);
}

uint32_t NonNegative(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

}  // namespace

void SetupBandLayouts(Context& context) {
  const Geometry& g = context.geometry;
  Geometry& out = context.geometry;
  for (uint32_t d = 0; d < 2; ++d) {
    BandLayout& layout = out.bands[d];
    // Clearing first means a direction skipped below has zero lengths, which SetupBuffers takes as
    // needing no room.
    layout = BandLayout{};
    if (g.patternKind > 4) continue;
    const Taps taps = kTaps[g.patternKind][d];
    if (taps.k == 0) continue;
    const bool horizontal = d == 0;
    // Direction 0 correlates along x, so its bands are stacked in y; direction 1 swaps the axes.
    const uint32_t across = NonNegative(horizontal ? g.tileUnitsY : g.tileUnitsX);
    const uint32_t total = NonNegative(horizontal ? g.unitsY : g.unitsX);
    const uint32_t along = NonNegative(horizontal ? g.unitsX : g.unitsY);
    const uint32_t tileAlong = NonNegative(horizontal ? g.tileUnitsX : g.tileUnitsY);
    const uint32_t tiles = horizontal ? g.tilesX : g.tilesY;
    CutAcross(across, total, taps.k, layout);
    SamplesAlong(along, tileAlong, tiles, taps.span, layout);
  }
}

void SetupBuffers(Context& context) {
  std::memset(context.scratchLayout, 0, sizeof(context.scratchLayout));
  uint32_t a = 0, b = 0;
  for (const BandLayout& layout : context.geometry.bands) {
    // Both directions share the buffers, so the longer one sets the size. 40 units give 311,
    // rounded down to 304 and doubled to 608 bytes.
    if (layout.unitsAlong != 0) a = std::max(a, base::AlignDown(layout.unitsAlong + 271, 8u) * 2);
    if (layout.lastSample != 0) {
      b = std::max(b, base::AlignDown(layout.lastSample + 4 * layout.step + 263, 8u) * 2);
    }
  }
  const uintptr_t base = reinterpret_cast<uintptr_t>(context.scratch);
  // Skips 1 to 16 bytes to reach a 16-byte boundary, a full 16 when the area is already aligned.
  // Both sizes are multiples of 16, so the later buffers stay aligned too.
  uint32_t offset = 16 - static_cast<uint32_t>(base % 16);
  if (a != 0) {
    for (uint32_t i = kLeftProfile; i <= kSaturationCounts; ++i) {
      context.scratchLayout[i] = {offset, a, a};
      offset += a;
    }
  }
  if (b != 0) {
    for (uint32_t i = kResampledLeft; i <= kResampledRight; ++i) {
      context.scratchLayout[i] = {offset, b, b};
      offset += b;
    }
  }
}

bool ScratchFits(const Context& context) {
  for (const ScratchBuffer& buffer : context.scratchLayout) {
    // SetupBuffers assigns offsets without looking at the limit; this check is what makes
    // SetupFocusMap drop the focus map when they run past it.
    if (!base::Fits(buffer.offset, buffer.length, kScratchBytes)) return false;
  }
  return true;
}

}  // namespace PDAF::PixelEngine
