#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"

#include <cstring>

#include "hal/address.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace test3a {

void CaptureStandIn::Frame(const FrameRequest& request, FrameAnswer& answer) {
  ++frames_;
  answer.posted = 0;
  answer.aeLength = 0;
  answer.dataMessageCount = 0;
  const auto statistics =
      vrn::ResolveHostMemory(hal::Address(request.statisticsAddress), request.statisticsLength);
  if (!statistics) {
    ++refused_;
    CLogger::Log("3ATest: statistics at %#llx, %u bytes, are not in host memory\n",
                 static_cast<unsigned long long>(request.statisticsAddress.get()),
                 static_cast<unsigned>(request.statisticsLength));
    return;
  }
}

}  // namespace test3a
