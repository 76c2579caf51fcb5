// What the driver asks of the framework in the test thread: no interrupts, and the C heap.
#include <cstdlib>

#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }

// The camera services the driver asks, before any exists: no attitude, and domains that map one
// to one.
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

int CMotionService::GetQuaternionByTs(uint64_t, _sQuaternion&, bool) { return -1; }

int CProcWindowService::MapAbsoluteRect(uint8_t, uint32_t, uint32_t,
                                        const q6isp::wire::sBTRect& input,
                                        q6isp::wire::sBTRect& output, uint32_t, bool) {
  output = input;
  return 0;
}

// The double keeps no records.
CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t, uint16_t)
    : CObject(name, parent) {}
CProcWindowService::~CProcWindowService() = default;
