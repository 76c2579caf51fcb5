/*
 * Runs the steps that the scenarios share: config edits before the boot, the boot-to-ready
 * sequence, and the wait for a crash already provoked.
 */
#include "gpufw/tests/fixture.h"

namespace gpufw_test {

void GpuScenario::EveryMillisecond() {
  wire::GfxConfigRecord& config = driver().config();
  config.check_enabled = 1;
  config.check_period = 1;
  config.progress_checking = 1;
  config.progress_interval = 1'000;
}

void GpuScenario::Start() {
  gpu.Boot();
  driver().SendInit();
  driver().AwaitReady();
}

std::string GpuScenario::CrashMessage() { return gpu.host().crash_log().AwaitCrash().message(); }

}  // namespace gpufw_test
