// The command families' rows through the base layer's dispatcher on a channel whose capture
// filter a recording one stands in for: the host's fields in, the capture command that goes out
// with its fields, the result and the reply (the cases are fa_steps.cpp's table).
#include <cstdint>
#include <cstdio>
#include <optional>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/task_stacks.h"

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

/// Every case runs on the controller's task: its stack keeps a quarter unused after them all.
TEST_F(FamilyRows, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheRows) {
  Boot();
  EXPECT_EQ(Step("farows"), 0u);
  EXPECT_EQ(Step("faexp"), 0u);
  EXPECT_EQ(Step("fafrl"), 0u);
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  std::printf("ISP asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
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
