// Setting one pixel-engine update up: where a crop's focus pixels lie in the extraction units'
// buffers, and the Context's geometry, parameters and scratch layout for the region and chunk of
// tiles the channel chose. Runs once per update on the PDAF filter's task; keeps no state.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF {

/// Splits `crop` between the two extraction units and fills their input geometry; `inputMode`
/// below 2 also reads the FPC windows. `passThrough` lands in word 8 of each unit.
void GetPixelEngineInputGeometryForCrop(const SensorDescr& descr, uint32_t inputMode,
                                        uint32_t passThrough, const Rect& crop,
                                        const Rect afeWindows[2], const Rect fpcWindows[2],
                                        PixelEngine::Geometry::AFE& geometry);

/// Fills the Context of `update`, whose record is zero and whose header the channel has filled.
void UpdateSetup(const Sensor& sensor, uint32_t inputMode, RoiType roiType, bool focusMapRequest,
                 unsigned char poolPreference, const MiniMap& miniMap, Update& update);

namespace PixelEngine {
/// Lays the focus map's scratch buffers out from the two band layouts.
void SetupBuffers(Context& context);
}  // namespace PixelEngine

}  // namespace PDAF
