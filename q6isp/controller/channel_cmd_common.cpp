#include "q6isp/controller/channel_cmd_common.h"

#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"

namespace q6isp::controller {

// The channel's exposure and white-balance links are the filters' common base; the generation
// controller sets them to the exposure and white-balance filters, the tone-mapping link to that
// filter.

CAEBase* ExposureFilterOf(const CommandCall& call) {
  return static_cast<CAEBase*>(call.info->aeFilter);
}

CAWBBase* WhiteBalanceFilterOf(const CommandCall& call) {
  return static_cast<CAWBBase*>(call.info->awbFilter);
}

void ToneMappingStrengthSet(const CommandCall& call, unsigned int strength) {
  if (auto* ltm = static_cast<CLTM*>(call.info->ltmFilter)) {
    (void)ltm->FilterStrengthSet(strength, true);
  }
}

}  // namespace q6isp::controller
