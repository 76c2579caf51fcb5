// A channel's filters, copied from the graph into its two records at set-up.
#include <cstring>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/default_tables.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

/// The channel's filters from the graph into its two records.
void CDSControllerQ4::ChannelFiltersCopy(unsigned long channel) {
  // Both records are dereferenced at once, so they must exist for the channel before this runs.
  // ChannelStart later takes its capture, tone-mapping, white-balance and shading filters from
  // these copies, not from the graph.
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  const sImageFlowChDescr& graph = imageFlow_->ChannelDescrGet(channel);
  info.captureFilter = graph.hIC;
  info.ltmFilter = graph.hLTM;
  info.toneCurveFilter = graph.hGammaCurve;
  q.dpcFilter = graph.hDpc;
  // The flow hands out this stage by channel; it is not read from the descriptor. ScalerCropSet
  // tests the copy for null before it uses it.
  q.statStage = imageFlow_->AlgoCtrlFEStatGet(channel);
  info.afFilter = graph.hAF;
  info.aeFilter = graph.hAE;
  info.awbFilter = graph.hAWB;
  info.lscFilter = LscAsFilter(graph.hLSC);
  q.lifecycle.depthHist = graph.hDepthHist;
}

namespace default_config {

// A missing service, channel tuning or noise record each gives 0, so a caller cannot tell these
// cases from a stored 0.
uint32_t RawNoiseKnob(unsigned long channel) {
  if (CTuningParamService::instance == nullptr) return 0;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel));
  if (tuning == nullptr) return 0;
  const sRNFSettings* settings = tuning->RNFSettings();
  if (settings == nullptr) return 0;
  uint32_t knob = 0;
  // Takes the first four bytes in the machine's own byte order; memcpy puts no alignment demand on
  // the byte array.
  std::memcpy(&knob, settings->bytes, sizeof(knob));
  return knob;
}

}  // namespace default_config
