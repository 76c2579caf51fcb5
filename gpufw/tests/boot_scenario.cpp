// Start-up: the init word, the init data, the ready word and the banner.
#include "gpufw/tests/fixture.h"

namespace gpufw_test {
namespace {

class Boot : public GpuScenario {};
INSTANTIATE_TEST_SUITE_P(Images, Boot, kImages);

TEST_P(Boot, TakesTheInitWordAndPrintsTheBannerOnce) {
  Start();
  const rig::GpuDriver::LogLine banner = driver().AwaitLog("GFX OBK/Brisel FW cold booted! (");
  EXPECT_EQ(banner.queue, 1u) << "the boot context is the background thread";
  EXPECT_EQ(driver().control().banner_printed, 1u);
  driver().AwaitLog("Tz8 Firmware initializing");
  driver().AwaitNotifications(1);
}

}  // namespace
}  // namespace gpufw_test
