// What the sequencer's tests stand in for: the sequencer's locks (which another task
// can be made to hold), and a console that keeps what is printed.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/filters/IC/tof/tof_lock.h"
#include "rtxc/tables.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

bool held[3] = {};
RESOURCE nextLock = 1;

int Keep(const char* format, va_list arguments) {
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  tof_test::Log() += line;
  return length;
}

}  // namespace

std::string& tof_test::Log() {
  static std::string text;
  static CLogger logger(&Keep, &std::vsnprintf);
  return text;
}

void tof_test::HoldLock(int which, bool value) { held[which] = value; }

namespace q6isp::tof {
// The two locks of the one sequencer a test makes take 1 and 2 (in its start-up's order).
bool TofLock::Create() {
  resource_ = nextLock;
  nextLock = nextLock % 2 + 1;
  return true;
}
void TofLock::Take() {}
bool TofLock::TryTake() { return !held[resource_]; }
void TofLock::Give() {}
}  // namespace q6isp::tof

// The drivers' bases read the ISP time code; the tests have no configuration block.
uint64_t IspTimeCodeGet() { return 0; }
uint32_t IspTimestampFrequency() { return 6'000'000; }
void ISP_delay(unsigned int, int) {}

// What the image sensor's base needs for a simulated sensor's frame task, which no double here is:
// none of it runs.
intptr_t CRTOSObjectPool::ObjectAcquire() { std::abort(); }
int CRTOSObjectPool::ObjectReturn(intptr_t) { std::abort(); }
intptr_t CTaskPool::Spawn(const char*, int, size_t, Entry, void*, bool) { std::abort(); }
int CTaskPool::Terminate(intptr_t) { std::abort(); }
_clkblk* CTimerPool::Acquire() { std::abort(); }
void CTimerPool::Return(_clkblk*) { std::abort(); }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }
bool os::InInterrupt() { return false; }
bool os::MaskInterrupts() { return false; }
void os::RestoreInterrupts(bool) {}
os::Timeout os::Milliseconds(int) { std::abort(); }
void* os::TaskArgument() { std::abort(); }
void rtxc_logger_init() {}
