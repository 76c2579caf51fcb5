#include "gpufw/tests/fixture.h"

namespace gpufw_test {

void GpuScenario::Start() {
  gpu.Boot();
  driver().SendInit();
  driver().AwaitReady();
}

std::string GpuScenario::CrashMessage() { return gpu.host().crash_log().AwaitCrash().message(); }

}  // namespace gpufw_test
