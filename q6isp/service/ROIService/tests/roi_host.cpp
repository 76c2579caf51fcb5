// What the service asks of the system in the test thread: a time code the tests set, and locks
// that lock nothing (the tests run on one thread).
#include <cstdint>

#include "hal/address.h"
#include "vrn/os/os.h"

uint64_t testTimeCode = 0;

uint64_t IspTimeCodeGet() { return testTimeCode; }

namespace os {
Mutex AcquireMutex() { return 1; }
void ReturnMutex(Mutex) {}
void Lock(Mutex) {}
void Unlock(Mutex) {}
}  // namespace os

// The frames the tests draw into are plain memory.
bool os::MaskInterrupts() { return false; }
void os::RestoreInterrupts(bool) {}
void WriteBackDataCacheRange(hal::Address, size_t) {}
void InvalidateDataCacheRange(hal::Address, size_t) {}
