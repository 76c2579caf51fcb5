// The tone and shading test image on board 174: what the system configurator and the processing
// graph will do around the tone-curve, local tone-mapping and lens-shading filters, done here by
// stand-ins: the configurator's double, the graph stand-in "Flow", which makes and binds one
// channel's filters through the packages' makers, and the harness "DrvHarness", whose steps the
// scenarios run over the debug agent in place of algorithm control, the capture filter and the
// host.
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/tone_shading/tone_graph.h"
#include "q6isp/tests/tone_shading/tone_shading.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  CObject* root = CRoot::Instance();
  new CSystemConfiguratorDouble(root);
  auto* graph = new tone_test::ToneGraph(root);
  graph->MakeFilters();
  new DrvHarness(root);
  CLogger::Log("%s", tone_test::kReady);
  os::Terminate(os::kThisTask);
}
