// Each pixel-engine header stands on its own.
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/wire/pdaf_frame_info.h"
#include "q6isp/wire/pdaf_pixel_engine.h"
#include "q6isp/wire/pdaf_update.h"
