// The tone curve's switch and the local tone mapping's RGB tone curve of a channel.
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

int CDSControllerBase::ToneCurveEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  info->switches.toneCurveEnabled = enable;
  if (info->switches.ltmToneCurveSelect == 0) {
    if (info->toneCurveFilter == nullptr) return 0;
    return enable ? info->toneCurveFilter->UpdateResume(true)
                  : info->toneCurveFilter->UpdateSuspend(true);
  }
  return algoControl_ != nullptr ? algoControl_->LTMRGBToneCurveEnable(channel, enable) : 0;
}

int CDSControllerBase::LTMRGBToneCurveEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  int result = algoControl_ != nullptr ? algoControl_->LTMRGBToneCurveEnable(channel, enable) : 0;
  const bool toneCurveFree = info->switches.toneCurveEnabled && !info->switches.toneCurveHeld;
  if (toneCurveFree && info->toneCurveFilter != nullptr) {
    result = enable ? info->toneCurveFilter->UpdateSuspend(true)
                    : info->toneCurveFilter->UpdateResume(true);
  }
  return result;
}
