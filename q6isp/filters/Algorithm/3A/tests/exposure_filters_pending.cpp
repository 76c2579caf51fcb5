// Until the exposure filters' bodies are all built, the test image has no exposure filters.
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

namespace test3a {

void CreateExposureFilters(CObject*, CaptureStandIn&, CommandStandIn&) {}

}  // namespace test3a
