// The focus map's band layouts, part of the update set-up.
#pragma once

#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine {

/// Both band layouts from the geometry's unit counts and pattern kind.
void SetupBandLayouts(Context& context);
/// Whether every scratch buffer lies inside the scratch area.
[[nodiscard]] bool ScratchFits(const Context& context);

}  // namespace PDAF::PixelEngine
