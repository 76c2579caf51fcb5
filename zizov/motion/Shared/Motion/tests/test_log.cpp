// The log as the tests see it: records go to a ring of their own, with no lock.
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/events/TZLogRing.h"

namespace tz::log {
namespace {
TZLogRing ring;
}

uint32_t FormatOffset(const char* format) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(format)) & TZLogRing::kNameMask;
}
uint32_t* Begin(size_t count, int level) { return ring.begin(count, level, 0); }
void Commit(const char* format) { (void)ring.commit(FormatOffset(format)); }

}  // namespace tz::log
