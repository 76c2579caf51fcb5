// The shell's own steps: whether power-on made the channel controller, and its name.
#include <cstring>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/isp_channels.h"

namespace {

/// "chbuilt": 1 when the channel controller exists and is named "MSC".
uint64_t Built(uint64_t, uint64_t, uint64_t) {
  const CDSControllerBase* controller = channels_test::ChannelController();
  return controller != nullptr &&
                 std::strcmp(controller->NameGet(), channels_test::kControllerName) == 0
             ? 1
             : 0;
}

constexpr DrvStep kRows[] = {
    {"chbuilt", &Built},
};

}  // namespace

DRV_STEPS(ch, kRows);
