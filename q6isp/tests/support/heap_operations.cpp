// The heaps' lock, taken over to count what goes through it.
#include "q6isp/tests/support/heap_operations.h"

#include <cstdint>

#include "vrn/heap/general_heap.h"
#include "vrn/os/os.h"

namespace heap_operations {
namespace {

constinit os::Mutex mutex = 0;
constinit bool counting = false;
constinit size_t operations = 0;

void Lock(intptr_t context) {
  os::Lock(context);
  if (counting) ++operations;
}

void Unlock(intptr_t context) { os::Unlock(context); }

}  // namespace

void Start() {
  if (mutex == 0) {
    mutex = os::AcquireMutex();
    vrn::Heap::LockSet(&Lock, &Unlock, mutex);
  }
  operations = 0;
  counting = true;
}

size_t Stop() {
  counting = false;
  return operations;
}

}  // namespace heap_operations
