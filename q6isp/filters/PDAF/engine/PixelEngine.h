// The pixel pass: one frame's focus-pixel planes turned into per-tile focus measures in the output
// of a Context. It runs on the PDAF filter's task or, on the same Context, on the host; both give
// the same output. It keeps no state: everything is in the Context, the readers on its stack.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/engine/PixelEngineReaders.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine {

// Each zeroes the output, stores the lens position, and runs what the input mode asks of its
// planes (little-endian 16-bit words); any other mode leaves the output at that.
/// "AFE" (2) and "SHIFTMAP" (4).
void Process_x1(const uint16_t* plane, Context& context);
/// "FPC+AFE" (0): the correction plane, then the AF-engine plane; "AFE-DUAL" (3): unit 0's and
/// unit 1's AF-engine planes.
void Process_x2(const uint16_t* first, const uint16_t* second, Context& context);
/// "FPC+AFE-DUAL" (1): unit 0's correction and AF-engine planes, then unit 1's.
void Process_x4(const uint16_t* const planes[4], Context& context);

/// The pass over split planes (focus pixels, phases) or packed planes alone.
void runPass(UnitPlanes splitPlanes, UnitPlanes packedPlanes, Context& context);
/// The mean mini-map level of every tile: the last step of every pass.
void resampleMiniMap(Context& context);

}  // namespace PDAF::PixelEngine
