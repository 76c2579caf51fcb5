// The 3A filters' tasks keep a quarter of the stack that each asks for (18,432 bytes exposure,
// 16,384 infrared, 16,384 white balance) unused through the deepest frames of every channel. The
// pool gives six times the size asked, and the debug agent's "!!" marks only a task that has used
// half of that, so the check is of each task's deepest use, its "Max", against the size it asks.
// Only the emulated core has real stacks.
#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"
#include "rig/hosts/vrn/debug_client.h"

namespace test3a {
namespace {

constexpr uint32_t kExposureOnly = 1;

struct Stack {
  uint32_t given;
  uint32_t used;
};

/// Each task of the pool's listing by its name: its stack as given, and the most of it ever used.
std::map<std::string, Stack> StacksOf(const std::string& listing) {
  // Stack base, size and most used, then the name; printf gives 0 without its "0x".
  static const std::regex kRow(R"(\| 0x[0-9a-f]+ (0x[0-9a-f]+|0+) (0x[0-9a-f]+|0+) \| ([^\n]+))");
  std::map<std::string, Stack> stacks;
  for (std::sregex_iterator row(listing.begin(), listing.end(), kRow), end; row != end; ++row) {
    stacks[(*row)[3]] = {static_cast<uint32_t>(std::stoul((*row)[1], nullptr, 16)),
                         static_cast<uint32_t>(std::stoul((*row)[2], nullptr, 16))};
  }
  return stacks;
}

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
  const std::map<std::string, Stack> stacks = StacksOf(debug.Info("TaskPool"));
  for (const auto& [name, size] : asked) {
    ASSERT_TRUE(stacks.contains(name)) << name;
    const Stack& stack = stacks.at(name);
    EXPECT_EQ(stack.given, 6 * size) << name;
    std::printf("%-8s asked %5u, given %6u, used %5u\n", name.c_str(), size, stack.given,
                stack.used);
    EXPECT_GT(stack.used, 0u) << name;
    EXPECT_LE(stack.used, size * 3 / 4) << name;
  }
}

}  // namespace
}  // namespace test3a
