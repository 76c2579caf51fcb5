// What the nodes ask of the framework in the test thread beside its log (thread_log.cpp): the C
// heap.
#include <cstdlib>

#include "vrn/os/heap.h"

void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }
