// The start-up values of a channel's lens shading: shading on, the adaptive shading's
// colour-temperature filter, threshold and speeds, and the adaptive shading itself off.
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/CLSC2.h"

namespace {

constexpr eALSCOpMode kOperationMode = static_cast<eALSCOpMode>(0);
constexpr eALSCCCTFilter kCctFilter = static_cast<eALSCCCTFilter>(1);
constexpr unsigned int kCctThreshold = 50;
constexpr unsigned int kCctSpeedLow = 64;
constexpr unsigned int kCctSpeedHigh = 256;
constexpr eCIspALSMethod kAlsMethod = static_cast<eCIspALSMethod>(1);

}  // namespace

int CDSControllerBase::DefaultSetupLSC(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->lscFilter == nullptr) return 0;
  auto* lsc = static_cast<CLSC*>(info->lscFilter);
  (void)lsc->LensShadingEnableSet(true, true);
  (void)lsc->ALSCOperationModeSet(kOperationMode, true);
  (void)lsc->ALSCCTFilterSet(kCctFilter, true);
  (void)lsc->ALSCCTThresholdSet(kCctThreshold, true);
  (void)lsc->ALSCCTConvSpeedSet(kCctSpeedLow, kCctSpeedHigh, true);
  (void)lsc->ALSEnableSet(false, kAlsMethod, true);
  return 0;
}
