// The focus test image on board 174: what the processing graph, the capture line and the channel
// controller will do around the focus, phase-detection and blur-metric filters, done here by the
// graph stand-in "Flow" and the harness "DrvHarness", whose steps the scenarios run over the debug
// agent. The filters are made by the harness's "mkfocus" step, as the graph's set-up makes them
// once the channels' sensors are known.
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  CObject* root = CRoot::Instance();
  new focus_test::FocusGraph(root);
  new DrvHarness(root);
  CLogger::Log("%s", focus_test::kReady);
  os::Terminate(os::kThisTask);
}
