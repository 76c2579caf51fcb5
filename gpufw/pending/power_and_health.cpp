// The fault handler and the progress check are not in the tree yet: faults are only recorded by
// the recovery thread's own rows.
#include "gpufw/power.h"

namespace gpufw {

void OrvFaultHandle() {}
void orvProgressCheck() {}

}  // namespace gpufw
