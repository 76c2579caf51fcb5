// From the loader to the running image.
#include "kernel/tests/image/wire/arch_commands.h"
#include "kernel/tests/test_board.h"

namespace ktest {
namespace {

using enum wire::ArchCommand;

class EveryConfig : public rig::Scenario, public testing::WithParamInterface<Config> {
 protected:
  TestBoard image{board, GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Boot, EveryConfig, testing::ValuesIn(kAllConfigs),
                         testing::PrintToStringParamName());

TEST_P(EveryConfig, RunsWithTheLoadersPatchesAndAWorkingHeap) {
  image.Boot();
  EXPECT_EQ(image.Run(kReadSoc), 0xFFFFFFFF);
  EXPECT_EQ(image.Run(kCheckAllocator), 0);

  image.loader().Patch("SOC_", 0x8030);
  image.Boot();
  EXPECT_EQ(image.Run(kReadSoc), 0x8030);
}

}  // namespace
}  // namespace ktest
