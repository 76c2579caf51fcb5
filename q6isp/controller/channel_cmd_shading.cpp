// The lens-shading filter's calls of the command families, apart from the tone-mapping filter's:
// the two filters' tuning records cannot meet in one unit.
#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/filters/Algorithm/CLSC2.h"

namespace q6isp::controller {

void ShadingModulationSelect(const CommandCall& call, bool modulated) {
  if (auto* lsc = static_cast<CLSC*>(call.info->lscFilter)) {
    lsc->LensShadingModulationModeSelect(static_cast<eLSModulationMode>(modulated ? 1 : 0));
  }
}

void ShadingRawReprocessPrepare(const CommandCall& call, CBuffer* metadata) {
  if (auto* lsc = static_cast<CLSC*>(call.info->lscFilter)) {
    (void)lsc->ConfigRawReprocessLSC(nullptr, metadata, nullptr, true);
  }
}

}  // namespace q6isp::controller
