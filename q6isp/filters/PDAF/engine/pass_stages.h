// The stages of the pixel pass, in the order the pass runs them (pixel_pass.cpp). Each reads and
// writes only the Context (and the planes, through the readers).
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/engine/PixelEngineReaders.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine::pass {

/// Every sample row into the cell accumulators (cell_accumulation.cpp).
void AccumulateCells(Context& context, UnitReader readers[2], Layout layout);

// The focus map (focus_map.cpp, focus_map_tiles.cpp).
/// Profiles and correlation of every band, then the tests of each correlation record.
void MeasureFocusMap(Context& context, UnitReader readers[2], Layout layout);
/// Slot 1 of every tile, from the records merged over the focus-map window.
void FocusMapTileResults(Context& context);

// The cell stages (cell_finalisation.cpp, cell_tiles.cpp).
void FinaliseCells(Context& context);
void ReduceCells(Context& context);
void UnitResults(Context& context);
void OutputChannelSums(Context& context);
/// Fills the flare record and returns the gain limit of this pass (0: no gain test).
float MeasureFlare(Context& context);
/// Slot 0 of every tile, from the cell results of each unit.
void CellTileResults(Context& context, float gainLimit);
/// The focus-map estimate blended into slot 0 where the blend model asks for it (blend.cpp).
void BlendFocusMap(Context& context);

/// The pass in "SHIFTMAP" mode (shift_map.cpp).
void ShiftMapPass(const uint16_t* plane, Context& context);

/// The phase slots that pattern kind `kind` fills: 2 or 4; 0 for a kind above 4.
inline uint32_t ChannelsOfKind(uint32_t kind) {
  static constexpr uint32_t kChannelsByKind[5] = {2, 4, 2, 4, 4};
  return kind < 5 ? kChannelsByKind[kind] : 0;
}

}  // namespace PDAF::PixelEngine::pass
