// The command families' rows through the base layer's dispatcher on a channel whose capture
// filter a recording one stands in for: the host's fields in, the capture command that goes out
// with its fields, the result and the reply (the cases are fa_steps.cpp's table).
#include <cstdint>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"

namespace {

using FamilyRows = channels_test::ChannelsScenario;

TEST_F(FamilyRows, PostTheCaptureCommandsTheirFieldsAsk) {
  Boot();
  const uint64_t failure = Step("farows");
  EXPECT_EQ(failure, 0u) << "case " << failure << " gave result "
                         << static_cast<int32_t>(Step("farowsat", failure)) << " with "
                         << (Step("farowsat", failure) >> 32) << " commands";
}

}  // namespace
