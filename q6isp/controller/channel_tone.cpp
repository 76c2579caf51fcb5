// The tone curve's start-up values from the channel's tuning, its switch, and the local tone
// mapping's RGB tone curve of a channel, which takes the tone curve's place while it is selected.
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/tuning_access.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/wire/tone_curve.h"

namespace {

/// One lux-adaptation table a curve parameter, each with its bias.
using LuxTable = q6isp::wire::sToneCurveLuxAdapationTable;
using LuxBias = q6isp::wire::sToneCurveLuxAdapationTableBias;
constexpr uint32_t kLuxTables = TONE_CURVE_PARAM_COUNT;
/// The tone curve's properties for the least and the greatest HDR exposure ratio (8.8).
constexpr unsigned kHdrMinimumRatio = 0xA21;
constexpr unsigned kHdrMaximumRatio = 0xA22;

}  // namespace

int CDSControllerBase::DefaultSetupToneCurve(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  CToneCurve* tone = info != nullptr ? info->toneCurveFilter : nullptr;
  if (tone == nullptr) return 0;
  const auto c = static_cast<uint32_t>(channel);
  q6isp::controller::ToneCurveLuxTables lux{};
  if (q6isp::controller::ToneCurveLuxTablesGet(c, &lux) &&
      lux.tablesSize >= kLuxTables * sizeof(LuxTable) &&
      lux.biasesSize >= kLuxTables * sizeof(LuxBias)) {
    for (uint32_t param = 0; param < kLuxTables; ++param) {
      (void)tone->LuxAdaptationTableSet(
          static_cast<eToneCurveParam>(param),
          reinterpret_cast<const LuxTable*>(lux.tables + sizeof(LuxTable) * param),
          reinterpret_cast<const LuxBias*>(lux.biases + sizeof(LuxBias) * param));
    }
  }
  int lowest = 0;
  int highest = 0;
  if (q6isp::controller::ExposureRatioLimitsGet(c, &lowest, &highest)) {
    (void)tone->PropertyWrite(kHdrMinimumRatio, static_cast<unsigned>(lowest), -1);
    (void)tone->PropertyWrite(kHdrMaximumRatio, static_cast<unsigned>(highest), -1);
  }
  return 0;
}

int CDSControllerBase::ToneCurveEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  info->switches.toneCurveEnabled = enable;
  if (info->switches.ltmToneCurveSelect == 0) {
    if (info->toneCurveFilter == nullptr) return 0;
    return enable ? info->toneCurveFilter->UpdateResume(true)
                  : info->toneCurveFilter->UpdateSuspend(true);
  }
  // The local tone mapping makes the curve instead.
  CLTM* ltm = static_cast<CLTM*>(info->ltmFilter);
  if (ltm == nullptr) return 0;
  return enable ? ltm->StartRGBToneCurve() : ltm->StopRGBToneCurve();
}

int CDSControllerBase::LTMRGBToneCurveEnable(unsigned long channel, bool enable) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  CLTM* ltm = static_cast<CLTM*>(info->ltmFilter);
  if (ltm != nullptr) (void)ltm->EnableRGBToneCurve(enable);
  int result = algoControl_ != nullptr ? algoControl_->LTMRGBToneCurveEnable(channel, enable) : 0;
  const bool toneCurveFree = info->switches.toneCurveEnabled && !info->switches.toneCurveHeld;
  if (enable) {
    if (toneCurveFree) {
      if (info->toneCurveFilter != nullptr) result = info->toneCurveFilter->UpdateSuspend(true);
      if (ltm != nullptr) result = ltm->StartRGBToneCurve();
    }
    return result;
  }
  if (toneCurveFree && info->toneCurveFilter != nullptr)
    result = info->toneCurveFilter->UpdateResume(true);
  if (ltm != nullptr) result = ltm->StopRGBToneCurve();
  return result;
}
