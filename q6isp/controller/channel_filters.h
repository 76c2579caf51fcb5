// The filters of a channel as the command families call them. The channel record links each
// filter through its framework base; the generation controller links the current generation's
// filters, whose classes these name.
#pragma once

#include "q6isp/controller/channel_info.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/CLSC2.h"

namespace q6isp::controller {

inline CAEVelmo* ExposureFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CAEVelmo*>(info.aeFilter);
}
/// Null when the channel has no white balance.
inline CAWBVelmo* WhiteBalanceFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CAWBVelmo*>(info.awbFilter);
}
inline CLSC* ShadingFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CLSC*>(info.lscFilter);
}
inline CLTM* ToneMappingFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CLTM*>(info.ltmFilter);
}

}  // namespace q6isp::controller
