// What the distortion drivers ask of the kernel port in a host test: the C heap, and a lock that
// locks nothing (the test has one thread).
#include <cstdlib>

#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
os::Mutex os::AcquireMutex() { return 1; }
void os::ReturnMutex(Mutex) {}
void os::Lock(Mutex) {}
void os::Unlock(Mutex) {}
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }
// The rest of what the owned kernel objects link against; the drivers use none of it.
os::Queue os::AcquireQueue(size_t, size_t, void*) { return 0; }
void os::ReturnQueue(Queue) {}
bool os::IsAlive(Task) { return false; }
void os::Sleep(int) {}
