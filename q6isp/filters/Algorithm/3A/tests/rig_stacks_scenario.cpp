// The 3A filters' tasks keep a quarter of the stack that each asks for (18,432 bytes exposure,
// 16,384 infrared, 16,384 white balance) unused through the deepest frames of every channel. The
// pool gives six times the size asked, and the debug agent's "!!" marks only a task that has used
// half of that, so the check is of each task's deepest use, its "Max", against the size it asks.
// Only the emulated core has real stacks.
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/hosts/vrn/debug_client.h"

namespace test3a {
namespace {

constexpr uint32_t kExposureOnly = 1;

class Stacks : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }
  rig::DebugClient debug{host};
};

/// The deepest paths: metering with clipping, flicker bands, a step to a darker scene, the
/// automatic white balance, and the infrared exposure beside them.
TEST_F(Stacks, Arm64OnlyEachFilterTaskKeepsAQuarterOfTheStackItAsksFor) {
  for (uint32_t channel : board::kRearChannels) {
    ASSERT_EQ(Setter(Filter::kAE, kAEOutlierClipCountSet, channel, {16})->answer.result, 0u);
  }
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeSet, 0, {1})->answer.result, 0u);
  scene_.FlickerSet({.frequencyHz = 100.0, .depth = 0.2});
  for (int frame = 0; frame < 20; ++frame) {
    if (frame == 12) scene_.DivisorSet(50'000.0);
    for (uint32_t channel : board::kRearChannels) Step(channel);
    Step(board::kInfraredChannel, kExposureOnly);
  }

  const std::map<std::string, uint32_t> asked = {
      {"AE", 18432}, {"AEIR", 16384}, {"AWBBRGB", 16384}};
  const std::string listing = debug.Info("TaskPool");
  for (const auto& [name, size] : asked) {
    const std::optional<task_stacks::Task> task = task_stacks::Find(listing, name);
    ASSERT_TRUE(task.has_value()) << name;
    EXPECT_EQ(task->asked, size) << name;
    std::printf("%-8s asked %5u, used %5zu\n", name.c_str(), size, task->used);
    EXPECT_GT(task->used, 0u) << name;
    EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << name;
  }
}

}  // namespace
}  // namespace test3a
