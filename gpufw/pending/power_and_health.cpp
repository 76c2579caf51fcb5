// The progress check is not in the tree yet.
#include "gpufw/power.h"

namespace gpufw {

void orvProgressCheck() {}

}  // namespace gpufw
