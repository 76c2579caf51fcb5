// The vision test image on board 174: what the system configurator, the processing graph and the
// channel controller will do around the AI-camera, VIO and NCC filters and the neural-engine
// client, done here by stand-ins: the configurator's double with the ISP engine as its
// CreateISPEngine makes it, the camera controller "ISP" whose interim channel controller holds the
// client, the graph stand-in "Flow", which makes and binds the client and the filters through the
// packages' makers, and the harness "DrvHarness", whose steps the scenarios run over the debug
// agent in place of the video flow, the vision resize filter, the channel-command switches and
// the camera services.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "q6isp/tests/q6isp_vision/vision_controller.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "q6isp/tests/support/vision_services_double.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  new CSystemConfiguratorDouble(root);
  (void)isp_engine_support::CreateISPEngine(isp_engine_support::kPoolCount);
  vision_services::CreateVisionServiceDoubles(root);
  vision_test::MakeController();
  auto* graph = new vision_test::VisionGraph(root);
  const bool built = graph->Build();
  new DrvHarness(root);
  CLogger::Log("%s", built ? vision_test::kReady : vision_test::kNotBuilt);
  os::Terminate(os::kThisTask);
}
