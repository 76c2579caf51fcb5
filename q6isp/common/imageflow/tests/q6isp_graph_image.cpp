// The graph test image on board 174: the configuration block brought up and the camera
// controller "ISP" started as the product image starts them; at its power-on the maker rows build,
// under the interim channel controller "MSC", the system configurator, the resource manager, the
// ISP engine, the camera services, the graph "Flow" over the test creation table, its back end and
// its set-up. The scenarios then run the channel controller's channel steps over the harness.
#include "q6isp/common/imageflow/tests/graph_controller.h"
#include "q6isp/common/imageflow/tests/graph_harness.h"
#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  (void)CConfigDrvQ8::Instance();
  const bool built = graph_test::MakeController();
  graph_test::MakeHarness(CRoot::Instance());
  CLogger::Log("%s", built ? graph_test::kReady : graph_test::kNotBuilt);
  os::Terminate(os::kThisTask);
}
