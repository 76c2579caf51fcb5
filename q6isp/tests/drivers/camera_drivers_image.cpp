// The driver test image on board 174: what the system configurator will set up, done through its
// double (the four ISP timers, the I2C masters "Smb0", "Smb2" and "Smb3" on their blocks,
// "DummySmb" for bus 1, whose clock and pins the board leaves to the dummy), then "DrvHarness",
// whose steps the scenarios run over the debug agent.
#include <cstdio>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

namespace smb = q6isp::wire::i2c_master;

/// The buses that board 174 wires; the other gets the dummy.
constexpr bool kWiredBus[smb::kCount] = {true, false, true, true};

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  auto* dummy = new CSMBusControllerDummy("DummySmb", configurator);
  configurator->DummyInstanceSet(dummy);
  for (unsigned bus = 0; bus < smb::kCount; ++bus) {
    if (!kWiredBus[bus]) {
      configurator->SMBInstanceSet(bus, dummy);
      continue;
    }
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "Smb%u", bus);
    auto* controller = new CSMBusController(
        name, configurator, hal::Window(hal::Address(smb::Base(bus))),
        static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
    controller->SetSMBRegisters(bus, false);
    configurator->SMBInstanceSet(bus, controller);
  }
  configurator->IspTimersAdd();
  new DrvHarness(root);
  os::Terminate(os::kThisTask);
}
