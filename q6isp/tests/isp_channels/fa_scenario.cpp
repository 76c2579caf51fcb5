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

/// The exposure rows that decide: manual exposure and integration time against the mode's
/// frame-rate range and the exposure filter's state, the tables' limits, the bracketing modes,
/// the exposure mode and the flash trigger.
TEST_F(FamilyRows, ExposureRowsDecideByTheModeAndTheExposureFiltersState) {
  Boot();
  const uint64_t failure = Step("faexp");
  const uint64_t outcome = Step("faexpat", failure);
  EXPECT_EQ(failure, 0u) << "case " << failure << " gave result " << static_cast<int32_t>(outcome)
                         << ", " << (outcome >> 32 & 0xFFFF) << " capture commands and "
                         << (outcome >> 48) << " exposure operations";
}

/// The frame-rate limits follow the selected mode and clamp to its range (T = 23,808,000).
TEST_F(FamilyRows, FrameRateLimitsFollowTheModesClosedForm) {
  Boot();
  EXPECT_EQ(Step("fafrl"), 0u);
}

/// A channel without a capture filter answers its rows failed, whatever they would ask of it.
TEST_F(FamilyRows, FailOnAChannelWithoutACaptureFilter) {
  Boot();
  for (const uint16_t id : {uint16_t{q6isp::wire::CISP_CMD_CH_SENSOR_INSTALL},
                            uint16_t{q6isp::wire::CISP_CMD_CH_LED_TORCH_OFF},
                            uint16_t{q6isp::wire::CISP_CMD_CH_SENSOR_POWER_ON}}) {
    EXPECT_EQ(static_cast<int32_t>(Step("faabsent", id)), -1) << std::hex << id;
  }
}

}  // namespace
