// How far a channel may still zoom: the board and chip of this image over the limits' arithmetic.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/zoom_limits_math.h"
#include "vrn/os/environment.h"

int CDSControllerBase::ComputeMaxZoomFactor(unsigned long channel, sMaxZoomFactor* limits) {
  const sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return 512;
  q6isp::controller::MaxZoomFactors(*info, CEnvironment::instance->PlatformId(), ChipIDGet(),
                                    limits);
  return 512;
}
