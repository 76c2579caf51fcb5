// The configuration and exposure families' steps: what the exposure filter of a channel holds
// after the host's frame-rate limits.
#include "q6isp/common/ae_records.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"

namespace {

/// "faaevfs" a = channel: the exposure filter's virtual frame sizes, the height in the low word
/// and the largest height in the high word; all ones without the filter or its answer.
uint64_t VirtualFrameSizes(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  auto* ae = info != nullptr ? static_cast<CAEBase*>(info->aeFilter) : nullptr;
  sAEControlParam params{};
  if (ae == nullptr || ae->ControlParamGet(channel, &params) != 0) return ~uint64_t{0};
  return uint64_t{params.virtFrmHeight} | uint64_t{params.maxVirtFrmHeight} << 32;
}

constexpr DrvStep kRows[] = {
    {"faaevfs", &VirtualFrameSizes},
};

}  // namespace

DRV_STEPS(fa, kRows);
