/*
 * Repeats the infinity-to-standby request until the actuator answers nonzero; the ask made before
 * the call counts, so at most 15 more go out.
 */
#include "q6isp/filters/IC/focus_park.h"

#include "q6isp/bases/CAutoFocusDevice.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic_focus {

int ParkPollsUntilDone(CAutoFocusDevice& focus, const char* name, int done) {
  unsigned int delay = 0;
  int asks = 1;
  while (done == 0 && asks < kParkPolls) {
    done = focus.InfinityToStandby(&delay);
    ++asks;
  }
  if (done == 0) CLogger::Print("%s: lens park not confirmed after %d polls\n", name, asks);
  return asks;
}

}  // namespace q6isp::ic_focus
