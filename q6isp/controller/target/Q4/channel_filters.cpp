// A channel's filters, copied from the graph into its two records at set-up.
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"

/// The channel's filters from the graph into its two records.
void CDSControllerQ4::ChannelFiltersCopy(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  const sImageFlowChDescr& graph = imageFlow_->ChannelDescrGet(channel);
  info.captureFilter = graph.hIC;
  info.ltmFilter = graph.hLTM;
  info.toneCurveFilter = graph.hGammaCurve;
  q.dpcFilter = graph.hDpc;
  q.statStage = imageFlow_->AlgoCtrlFEStatGet(channel);
  info.afFilter = graph.hAF;
  info.aeFilter = graph.hAE;
  info.awbFilter = graph.hAWB;
  info.lscFilter = LscAsFilter(graph.hLSC);
  q.lifecycle.depthHist = graph.hDepthHist;
}
