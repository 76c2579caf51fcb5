// The zoom limits of a channel (Q10, 1024 = 1.0x), from its record alone: how far the front-end
// scaler and each back-end output may still enlarge, from their 1x crops against their output
// sizes, and the products; 1024 where a stage is not in use.
#pragma once

#include <cstdint>

#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/max_zoom_factor.h"

namespace q6isp::controller {

/// `platform` and `chip` choose the margin and the chip's own rules.
void MaxZoomFactors(const sDSCChannelInfo& info, uint32_t platform, uint32_t chip,
                    sMaxZoomFactor* limits);

}  // namespace q6isp::controller
