// The 3A filters' tasks keep within half of their stacks (18,432 bytes exposure, 8,192 infrared,
// 16,384 white balance) through frames of every channel: the debug agent marks a task that has
// used more with "!!". Only the emulated core has real stacks.
#include <sstream>
#include <string>

#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"
#include "rig/hosts/vrn/debug_client.h"

namespace test3a {
namespace {

class Stacks : public ThreeAScenario {
 protected:
  void SetUp() override {
    Boot();
    scene_.DivisorSet(board::kGreyDivisor);
  }
  rig::DebugClient debug{host};
};

TEST_F(Stacks, Arm64OnlyNoFilterTaskUsesHalfOfItsStack) {
  for (int frame = 0; frame < 20; ++frame) {
    for (uint32_t channel : board::kRearChannels) Step(channel);
    Step(board::kInfraredChannel, 1);
  }
  std::istringstream tasks(debug.Info("TaskPool"));
  for (std::string line; std::getline(tasks, line);) {
    for (const char* name : kFilterNames) {
      if (line.find(std::string("| ") + name + "\n") != std::string::npos ||
          line.ends_with(std::string("| ") + name)) {
        EXPECT_EQ(line.find("!!"), std::string::npos) << line;
      }
    }
  }
}

}  // namespace
}  // namespace test3a
