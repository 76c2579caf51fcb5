// The focus test image on board 174: what the system configurator, the processing graph, the
// capture line and the channel controller will do around the focus, phase-detection and
// blur-metric filters, done here by stand-ins: the configurator's double with the I2C master of
// the channel's focus actuator, the camera services' doubles, the graph stand-in "Flow", the
// capture filter's focus loop, and the harness "DrvHarness", whose steps the scenarios run over the
// debug agent. The filters are made by the harness's "mkfocus" step, as the graph's set-up makes
// them once the channels' sensors are known.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

namespace smb = q6isp::wire::i2c_master;

/// The master of the focus actuator's bus; every other bus is the dummy's.
void AddFocusBus(CSystemConfiguratorDouble& configurator) {
  auto* dummy = new CSMBusControllerDummy("DummySmb", &configurator);
  configurator.DummyInstanceSet(dummy);
  for (unsigned bus = 0; bus < smb::kCount; ++bus) configurator.SMBInstanceSet(bus, dummy);
  const unsigned bus = focus_test::board::kFocusBus;
  auto* controller = new CSMBusController(
      "Smb0", &configurator, hal::Window(hal::Address(smb::Base(bus))),
      static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
  controller->SetSMBRegisters(bus, false);
  configurator.SMBInstanceSet(bus, controller);
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  AddFocusBus(*configurator);
  // The camera services that the focus filter asks for its regions and overlays.
  focus_services::CreateFocusServiceDoubles(root);
  new focus_test::FocusGraph(root);
  focus_test::CaptureSet(new focus_test::FocusCaptureStandIn(root));
  new DrvHarness(root);
  CLogger::Log("%s", focus_test::kReady);
  os::Terminate(os::kThisTask);
}
