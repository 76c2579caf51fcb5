// The lens-shading filter as the channel record holds it, and its task's priority. Its header is
// kept apart from the exposure filter's, whose tuning records it names otherwise.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/Algorithm/CLSC2.h"

CAFilterBase* CDSControllerQ4::LscAsFilter(CLSC* lsc) { return lsc; }

int CDSControllerQ4::LscPriorityAdjust(CAFilterBase* lsc, int priority) {
  return static_cast<CLSC*>(lsc)->AdjustTaskPriority(priority);
}
