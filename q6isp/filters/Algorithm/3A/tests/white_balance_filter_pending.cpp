// Until the white-balance filter's body is all built, the test image has no white-balance filter.
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

namespace test3a {

void CreateWhiteBalanceFilter(CObject*, CaptureStandIn&, CommandStandIn&) {}

}  // namespace test3a
