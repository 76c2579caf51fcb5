// What the distortion drivers ask of the kernel port in a host test: the C heap, and mutexes that
// lock nothing (the test has one thread) but count how each is taken.
#include <cstdlib>

#include "q6isp/drivers/Distortion/tests/host_locks.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
dist_test::LockRecord& dist_test::Locks() {
  static LockRecord record;
  return record;
}
os::Mutex os::AcquireMutex() {
  static intptr_t next = 1;
  return dist_test::Locks().lastAcquired = next++;
}
void os::ReturnMutex(Mutex) {}
void os::Lock(Mutex mutex) {
  ++dist_test::Locks().taken[mutex];
  ++dist_test::Locks().depth[mutex];
}
void os::Unlock(Mutex mutex) { --dist_test::Locks().depth[mutex]; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }
// The rest of what the owned kernel objects link against; the drivers use none of it.
os::Queue os::AcquireQueue(size_t, size_t, void*) { return 0; }
void os::ReturnQueue(Queue) {}
bool os::IsAlive(Task) { return false; }
void os::Sleep(int) {}
