// What the framework asks of its port, in the test thread: the C heap, and never an interrupt.
#include <cstdlib>

#include "vrn/os/heap.h"
#include "vrn/os/os.h"

void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }

namespace os {
bool InInterrupt() { return false; }
}  // namespace os
