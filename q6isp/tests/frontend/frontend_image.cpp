// The front-end test image on board 174: what the system configurator will set up for the front
// end, done through its double (the configuration block, the four statistics drivers of the
// fixed resource assignment, the tuning-parameter service and the tunable manager), then
// "DrvHarness", whose steps the scenarios run over the debug agent: the front-end drivers, and the
// filters that stand on them.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/frontend/frontend_resources.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/CTuningParamServiceDouble.h"
#include "q6isp/tests/support/Q8TunableManagerDouble.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  frontend_test::CreateStatisticsDrivers(configurator);
  test_support::CreateTuningParamService(configurator);
  test_support::CreateTunableManager(configurator);
  new DrvHarness(root);
  os::Terminate(os::kThisTask);
}
