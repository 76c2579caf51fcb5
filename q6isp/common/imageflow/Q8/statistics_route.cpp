// Which statistics unit a starting channel uses, and whether its statistics come from that unit or
// are computed by algorithm control from memory (statistics mode 1). The resource manager decides
// from the channel's sensor configuration; the channel's "AlgoCtrlFEStat" is pointed at the source
// that results, and algorithm control enables the chosen unit and disables the other.
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"

namespace {
/// The statistics mode in which algorithm control computes the statistics.
constexpr uint32_t kStatsModeViaAlgo = 1;
constexpr eStreamingMode kCaptureModeStatsViaAlgo = static_cast<eStreamingMode>(7);
}  // namespace

int CImageFlowQ8::StatAlgoControlEnable(size_t ch, bool /*enable*/) {
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  const uint32_t configuration = ConfigurationIndexOf(ch);
  // Without a resource manager the channel keeps unit 0 and the unit's own statistics.
  CIspRTResourceManager* const manager = CIspRTResourceManager::instance;
  const uint32_t unit = manager != nullptr ? manager->GetStatsIndex(ch) : 0;
  const uint32_t mode =
      manager != nullptr ? manager->GenerateStatsModeForConfigIndex(ch, configuration) : 0;
  q8.hFEStat->AssignStatDrv(ch);

  bool viaAlgo = false;
  if (mode != kStatsModeViaAlgo) {
    (void)MakeStatsConnection(ch, false);
    (void)q8.hAlgoCtrlFEStat->InitHandle(nullptr, nullptr, q8.hFEStat, ch, unit);
  } else {
    (void)chDescr[ch].hIC->StreamingModeSet(ch, kCaptureModeStatsViaAlgo, true);
    (void)MakeStatsConnection(ch, true);
    (void)q8.hAlgoCtrlFEStat->InitHandle(mpAlgoControl, nullptr, nullptr, ch, unit);
    viaAlgo = true;
  }

  (void)mpAlgoControl->StatEnable(ch, unit, viaAlgo);
  switch (unit) {
    case 0:
      return mpAlgoControl->StatEnable(ch, 1, false);
    case 1:
      return mpAlgoControl->StatEnable(ch, 0, false);
    default:
      (void)mpAlgoControl->StatEnable(ch, 0, false);
      return mpAlgoControl->StatEnable(ch, 1, false);
  }
}

void CImageFlowQ8::StatAlgoControlReset(size_t ch) {
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  if (q8.hAlgoCtrlFEStat != nullptr) {
    (void)q8.hAlgoCtrlFEStat->InitHandle(mpAlgoControl, nullptr, q8.hFEStat, ch, 0);
  }
}
