// The update set-up: the Context's head, geometry and parameters from the sensor description,
// the frame copy and the chunk of tiles, in the order the pass relies on. Divisions by zero give
// zero; nothing here fails.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"
#include "q6isp/filters/PDAF/engine/band_layout.h"
#include "q6isp/filters/PDAF/engine/update_setup_steps.h"

namespace PDAF {

namespace {

using PixelEngine::Context;
using PixelEngine::InputMode;

void SetupHead(const SensorDescr& descr, uint32_t inputMode, Update& update) {
  Context& c = update.context;
  c.geometrySize = Context::kGeometrySize;
  c.inputMode = inputMode;
  c.engineImpl = PixelEngine::kEngineScalar;
  c.params.lensPosition = update.frame.focusPos;

  PixelEngine::Geometry& g = c.geometry;
  const int32_t pitchX = descr.focusGrid.stepX, pitchY = descr.focusGrid.stepY;
  g.patternKind = static_cast<uint32_t>(descr.patternKind);
  g.unitsX = base::DivideOrZero(update.tileRect.w, pitchX);
  g.unitsY = base::DivideOrZero(update.tileRect.h, pitchY);
  g.tileUnitsX = base::DivideOrZero(static_cast<int32_t>(update.tileWidth), pitchX);
  g.tileUnitsY = base::DivideOrZero(static_cast<int32_t>(update.tileHeight), pitchY);
  g.tilesX = static_cast<uint16_t>(update.chunkTilesX);
  g.tilesY = static_cast<uint16_t>(update.chunkTilesY);
}

/// The focus map's band layouts and scratch buffers, when it is asked for and allowed.
void SetupFocusMap(const SensorDescr& descr, bool requested, Context& c) {
  c.params.focusMapEnable = requested && descr.tuning.engine.focusMapAllowed != 0 ? 1 : 0;
  if (c.params.focusMapEnable != 0) PixelEngine::SetupBandLayouts(c);
  PixelEngine::SetupBuffers(c);
  if (!PixelEngine::ScratchFits(c)) {
    // Profiles longer than the scratch area: the chunk gets no focus map.
    c.params.focusMapEnable = 0;
    std::memset(c.geometry.bands, 0, sizeof(c.geometry.bands));
    std::memset(c.scratchLayout, 0, sizeof(c.scratchLayout));
  }
}

}  // namespace

void UpdateSetup(const Sensor& sensor, uint32_t inputMode, RoiType roiType, bool focusMapRequest,
                 unsigned char poolPreference, const MiniMap& miniMap, Update& update) {
  const SensorDescr& descr = *sensor.descr;
  Context& c = update.context;
  SetupHead(descr, inputMode, update);
  if (inputMode == static_cast<uint32_t>(InputMode::kShiftMap)) {
    setup::ShiftMap(sensor, update);
  } else if (inputMode < static_cast<uint32_t>(InputMode::kShiftMap)) {
    const FrameInfo& frame = update.frame;
    GetPixelEngineInputGeometryForCrop(descr, inputMode, frame.afe.verticalMode, update.tileRect,
                                       frame.afe.windows, frame.fpc.windows, c.geometry.afe);
    SetupFocusMap(descr, focusMapRequest, c);
    const float gainErrorLevel = setup::Conversion(descr, update);
    setup::NoiseTable(update);
    setup::DefocusAtZeroShift(descr, update);
    setup::ResultChecks(descr, gainErrorLevel, poolPreference, update);
    setup::CellModel(descr, roiType, update);
    setup::BlendModel(descr, update);
    setup::FocusMapConstants(descr, update);
    setup::Flare(update);
  }
  setup::MiniMapCopy(miniMap, update);
}

}  // namespace PDAF
