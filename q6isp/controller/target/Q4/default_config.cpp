// A newly set-up channel's defaults: the statistics geometry, the base layer's exposure, focus,
// white-balance, lens-shading and tone defaults, the statistics stage's colour configuration, and
// (channel 0 only) the duty cycles of every pipeline mode.
#include <array>
#include <cmath>

#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/default_tables.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"

namespace {

constexpr uint32_t kPixelOutputDestination = 0;
/// Adaptive lens shading's method while it is off.
constexpr uint32_t kAlsMethod = 2;

}  // namespace

int CDSControllerQ4::DefaultConfigurationSetup(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  StatisticsGeometryDefaults(q);
  DefaultSetupAE(channel);
  DefaultSetupAF(channel);
  DefaultSetupAWB(channel);
  DefaultSetupLSC(channel);
  DefaultSetupToneCurve(channel);
  bayerProc_->ALSCOperationModeSet(channel, 0);
  bayerProc_->ALSEnableSet(channel, false, kAlsMethod);
  ColourStatisticsDefaults(*info, q);
  const int result = q.statStage->StatPixelOutputConfig(
      static_cast<eFEStatsPixelOutputDest>(kPixelOutputDestination),
      static_cast<eFEStatsPixelOutputSrc>(q.statPixelSource));
  if (channel == 0) DutyCycleDefaults();
  return result;
}

void CDSControllerQ4::StatisticsGeometryDefaults(sDSCChannelInfoQ4& q) {
  q.statBlockH = default_config::kStatBlock;
  q.statBlockV = default_config::kStatBlock;
  q.statMarginLeft = default_config::kStatMargin;
  q.statMarginTop = default_config::kStatMargin;
  q.statSpanH = default_config::kStatSpan;
  q.statSpanV = default_config::kStatSpan;
}

void CDSControllerQ4::ColourStatisticsDefaults(sDSCChannelInfo& info, sDSCChannelInfoQ4& q) {
  const unsigned long channel = info.channel;
  CFEStat& stat = *q.statStage;
  auto* awb = static_cast<CAWBVelmo*>(static_cast<CAWBBase*>(info.awbFilter));
  q.setFileCsc = default_config::CscConfig();
  stat.CSCConfigSet(&q.setFileCsc);
  if (awb != nullptr) awb->CSCConfigUpdate(channel, &q.setFileCsc);
  q.csc2Config = default_config::Csc2Config();
  stat.CSC2ConfigSet(&q.csc2Config);
  const std::array<uint16_t, default_config::kGammaEntries> gamma = default_config::CscGamma();
  stat.CSCGammaSet(gamma.data(), default_config::kGammaEntries);
  const q6isp::sFEStatColorHistConfig histogram = default_config::ColorHistConfig();
  stat.ColorHistConfigSet(&histogram);
  if (awb != nullptr) awb->ColorHistConfigUpdate(channel, &histogram);
}

void CDSControllerQ4::DutyCycleDefaults() {
  for (const default_config::DutyCycleTable& table : default_config::kDutyCycles) {
    PipelineDutyCyclControlInit(0, table.rows.data(), default_config::kDutyCycleRows, table.mode);
  }
}
