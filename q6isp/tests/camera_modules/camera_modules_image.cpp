// The camera-module test image: what subsystems 4, 8 and 9 will do for the sensor drivers, done
// here through the system configurator's double (the I2C masters of the board's buses, the ISP
// timers), then "DrvHarness", whose steps the scenarios run over the debug agent.
#include <cstdio>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

namespace smb = q6isp::wire::i2c_master;
namespace timer = q6isp::wire::isp_timer;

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

void AddTimers(CSystemConfiguratorDouble& configurator) {
  for (unsigned n = 0; n < timer::kCount; ++n) {
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "ISPTimer%u", n);
    configurator.ISPTimerSet(
        n,
        new CISPTimerQ8(name, &configurator, hal::Window(hal::Address(timer::Base(n))),
                        timer::kFirstLine + static_cast<int>(n), configurator.IspTimerFrequency()));
  }
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  AddBuses(*configurator);
  AddTimers(*configurator);
  new DrvHarness(root);
  os::Terminate(os::kThisTask);
}
