// What the focus side asks of the framework in the test thread: no interrupts, and the C heap.
#include <cstdlib>

#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }
