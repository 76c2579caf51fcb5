// What the services' unit tests run on in the test thread: the camera's 6 MHz time code, and
// locks that lock nothing.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/service_lock.h"

uint32_t IspTimestampFrequency() { return 6'000'000; }

namespace service_lock {
RESOURCE Make() { return 0; }
void Return(RESOURCE) {}
void Take(RESOURCE) {}
void Give(RESOURCE) {}
}  // namespace service_lock
