// The camera-module test image: what the system configurator and the capture filters will do for
// the sensor drivers, done here through the configurator's double: the board's I2C masters under
// the bus numbers its channel records name, the ISP timers, the channel records themselves, the
// GPIO drivers and a power supply with the board's rail lists, and the configuration block; then
// "DrvHarness", whose steps (the probe walk, the margin, each sensor's own) the scenarios
// run over the debug agent.
#include <cstdio>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/camera_modules/module_power.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CObject.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {

namespace smb = q6isp::wire::i2c_master;

/// Board 174 leaves its bus 1 to the dummy; the other boards wire all four.
bool Wired(unsigned master) { return master != 1 || CEnvironment::instance->PlatformId() != 174; }

void AddBuses(CSystemConfiguratorDouble& configurator) {
  auto* dummy = new CSMBusControllerDummy("DummySmb", &configurator);
  configurator.DummyInstanceSet(dummy);
  CSMBusController* masters[smb::kCount] = {};
  for (unsigned master = 0; master < smb::kCount; ++master) {
    if (!Wired(master)) {
      configurator.SMBInstanceSet(master, dummy);
      continue;
    }
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "Smb%u", master);
    masters[master] = new CSMBusController(
        name, &configurator, hal::Window(hal::Address(smb::Base(master))),
        static_cast<uint32_t>(smb::kFirstLine) + master, CSMBusController::kTaskPriority);
    masters[master]->SetSMBRegisters(master, false);
    configurator.SMBInstanceSet(master, masters[master]);
  }
  const uint32_t board = CEnvironment::instance->PlatformId();
  for (unsigned bus = smb::kCount; bus < CSystemConfiguratorDouble::kBusNumbers; ++bus) {
    const int master = modules_test::MasterOfBus(board, bus);
    if (master >= 0 && masters[master] != nullptr)
      configurator.SMBInstanceSet(bus, masters[master]);
  }
}

}  // namespace

void target_task() {
  (void)CConfigDrvQ8::Instance();
  CObject* root = CRoot::Instance();
  auto* configurator = new CSystemConfiguratorDouble(root);
  AddBuses(*configurator);
  configurator->IspTimersAdd();
  modules_test::ConnectivityFill(*configurator);
  modules_test::PowerSupplyCreate(root);
  new DrvHarness(root);
  os::Terminate(os::kThisTask);
}
