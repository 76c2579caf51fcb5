// What the engines ask of the framework and the processor in the test thread: no interrupts, the
// C heap for the framework's, and addresses as the pointers' own values.
#include <cstdint>
#include <cstdlib>

#include "hal/memory.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }

namespace hal {
Address AddressOf(const void* pointer) { return Address(reinterpret_cast<uintptr_t>(pointer)); }
std::optional<BusAddress> BusAddressOf(const void* pointer) {
  return BusAddress(reinterpret_cast<uintptr_t>(pointer));
}
}  // namespace hal
