// The lens-and-motion test image on board 174: what the system configurator, the camera services,
// the processing graph and the channel controller will do around the motion-capture filter, the
// lens controller and the stabilisation drivers, done here by stand-ins: the configurator's double
// with the I2C masters and the four ISP timers, the camera services' doubles, the recording board
// power supply and back-end warp, the graph stand-in "Flow", which makes and binds the filters
// through the packages' makers, and the harness "DrvHarness", whose steps the scenarios run over
// the debug agent.
#include <cstdio>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "q6isp/tests/support/power_supply_recorder.h"
#include "q6isp/tests/support/warp_recorder.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

namespace smb = q6isp::wire::i2c_master;

/// The buses that board 174 wires; the other gets the dummy.
constexpr bool kWiredBus[smb::kCount] = {true, false, true, true};

void AddBuses(CSystemConfiguratorDouble& configurator) {
  auto* dummy = new CSMBusControllerDummy("DummySmb", &configurator);
  configurator.DummyInstanceSet(dummy);
  for (unsigned bus = 0; bus < smb::kCount; ++bus) {
    if (!kWiredBus[bus]) {
      configurator.SMBInstanceSet(bus, dummy);
      continue;
    }
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "Smb%u", bus);
    auto* controller = new CSMBusController(
        name, &configurator, hal::Window(hal::Address(smb::Base(bus))),
        static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
    controller->SetSMBRegisters(bus, false);
    configurator.SMBInstanceSet(bus, controller);
  }
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  AddBuses(*configurator);
  configurator->IspTimersAdd();
  // The camera services that lens control and motion capture use, and the board's supply.
  focus_services::CreateFocusServiceDoubles(root);
  new CPowerSupplyRecorder(root);
  // The back end's warp, as video stabilisation programmes it.
  new CISPBESProcDrvRecorder(root);
  auto* graph = new lens_motion::LensMotionGraph(root);
  const bool built = graph->Build();
  new DrvHarness(root);
  CLogger::Log("%s", built ? lens_motion::kReady : lens_motion::kNotBuilt);
  os::Terminate(os::kThisTask);
}
