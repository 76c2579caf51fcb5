// The command layers' steps: what the channel's lens-shading and tone-mapping filters hold after
// a command reached them, and how many calls the stand-ins took in all.
#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrv.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

const sDSCChannelInfo* InfoOf(uint64_t channel) {
  CDSControllerBase* controller = channels_test::ChannelController();
  return controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
}

/// The shading filter's switches, which only its commands set.
struct ShadingSwitches : CLSC {
  static bool Modulation(const CLSC& filter) {
    return filter.*(&ShadingSwitches::modulationEnable);
  }
  static bool Shading(const CLSC& filter) { return filter.*(&ShadingSwitches::enable); }
};

/// "bblscmod" (channel): 1 while the channel's lens-shading filter modulates, 0 when it does not.
uint64_t LscModulation(uint64_t channel, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(channel);
  if (info == nullptr || info->lscFilter == nullptr) return kNone;
  return ShadingSwitches::Modulation(*static_cast<const CLSC*>(info->lscFilter)) ? 1 : 0;
}

/// "bblscon" (channel): 1 while the channel's lens-shading filter corrects the shading.
uint64_t LscOn(uint64_t channel, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(channel);
  if (info == nullptr || info->lscFilter == nullptr) return kNone;
  return ShadingSwitches::Shading(*static_cast<const CLSC*>(info->lscFilter)) ? 1 : 0;
}

/// "bbltmsus" (channel): 1 while the channel's tone-mapping driver holds its updates.
uint64_t LtmSuspended(uint64_t channel, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(channel);
  if (info == nullptr || info->ltmFilter == nullptr) return kNone;
  const q6isp::CLTMDrv* driver = static_cast<const CLTM*>(info->ltmFilter)->DriverGet();
  if (driver == nullptr) return kNone;
  uint32_t value = 0;
  driver->PropertyRead(q6isp::ltm_driver_property::kUpdateSuspend, &value);
  return value;
}

/// "bbsync" (channel, group, mask): puts the channel in session group `group` (255: none), whose
/// channel mask becomes `mask` when the group is one of the table's; then the number of channels
/// that the controller counts in the channel's synchronised group.
uint64_t ChannelsInSync(uint64_t channel, uint64_t group, uint64_t mask) {
  CDSControllerBase* controller = channels_test::PutInSessionGroup(channel, group, mask);
  return controller == nullptr ? kNone : controller->GetNumberOfChannelsInSync(channel);
}

/// "bbcalls": every call that the stand-ins took since the last "chclear".
uint64_t AllCalls(uint64_t, uint64_t, uint64_t) {
  const auto& log = graph_test::doubles::Doubles().log;
  return log.calls().size() + log.overflow();
}

constexpr DrvStep kRows[] = {
    {"bblscmod", &LscModulation}, {"bblscon", &LscOn},         {"bbltmsus", &LtmSuspended},
    {"bbcalls", &AllCalls},       {"bbsync", &ChannelsInSync},
};

}  // namespace

DRV_STEPS(bb, kRows);
