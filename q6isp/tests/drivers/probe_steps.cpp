// Steps over the stabiliser probe table: the walk that follows when no focus actuator answered,
// from the table's first row to its end. Bus 1, which the image otherwise leaves to the dummy,
// gets a master of its own here, so that every probe's reads reach the wire.
#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

namespace smb = q6isp::wire::i2c_master;

/// The bus that the image gives the dummy master.
constexpr uint32_t kDummyBus = 1;

CSMBusController* ownMaster = nullptr;
CAutoFocusDevice* found = nullptr;
sCImageSensorInfo sensor{};

/// The master of `bus`: the configurator's, or for bus 1 one of its own, made on first use.
CSMBusController* Master(uint32_t bus) {
  if (bus != kDummyBus) return CSystemConfigurator::instance->SMBInstanceGet(bus);
  if (ownMaster == nullptr) {
    ownMaster = new CSMBusController(
        "Smb1", CRoot::Instance(), hal::Window(hal::Address(smb::Base(bus))),
        static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
    ownMaster->SetSMBRegisters(bus, false);
  }
  return ownMaster;
}

/// a: bus. Makes its master ready: the master's error count.
uint64_t MasterStep(uint64_t bus, uint64_t, uint64_t) {
  return Master(static_cast<uint32_t>(bus))->ErrorCountGet();
}

/// a: bus, b: power device id. Walks the stabiliser probe table: the driver's IDGet, 0 when no
/// probe took it.
uint64_t OisWalkStep(uint64_t bus, uint64_t device, uint64_t) {
  delete found;
  found = nullptr;
  sensor.module.focus.id = 0xFFFF;
  CSMBusController* master = Master(static_cast<uint32_t>(bus));
  for (const AutoFocusProbe* row = _oisArray; *row != nullptr; ++row) {
    found = (*row)(master, "OisDrv", nullptr, &sensor, device);
    if (found != nullptr) return found->IDGet();
  }
  return 0;
}

constexpr DrvStep kRows[] = {
    {"oismastr", &MasterStep},
    {"oiswalk", &OisWalkStep},
};

}  // namespace

DRV_STEPS(probe, kRows);
