// Until the filters' bodies are built, the test image runs its stand-ins alone.
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

namespace test3a {

void CreateFilters(CObject*, CaptureStandIn&, CommandStandIn&) {}

}  // namespace test3a
