// The ISP's I2C masters, made for the buses that the connectivity table and the board's devices
// use (the others get a dummy), and the pool of the four ISP timers.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/CSystemConfigurator";

namespace smb = q6isp::wire::i2c_master;

/// The bus mask has a bit for each of buses 0 to 31; the ISP's masters are buses 0 to 3.
constexpr uint32_t kMaskBits = 32;
constexpr int32_t kNoBus = -1;
constexpr int kBusDebugLevel = 20;

}  // namespace

void CSystemConfigurator::SmbDeviceAppend() {
  switch (CEnvironment::instance->PlatformId()) {
    case kBoardZ7v:
    case kBoardZ7vB:
      SmbDeviceAppendZ7v(smbBusMask);
      break;
    case kBoardT8Q:
      SmbDeviceAppendT8Q(smbBusMask);
      break;
    case kBoardW905:
      SmbDeviceAppendW905(smbBusMask);
      break;
    default:
      break;
  }
}

void CSystemConfigurator::SmbChannelInit() {
  SmbDeviceAppend();
  for (uint64_t n = 0; n < totVCs; ++n) {
    const sChannelConnectivity& c = vcList[n].connectivity;
    for (const int32_t bus : {c.sensorBus, c.focusBus, c.strobeABus, c.strobeBBus}) {
      if (bus != kNoBus) smbBusMask |= 1u << (static_cast<uint32_t>(bus) % kMaskBits);
    }
  }
  for (uint32_t bus = 0; bus < kISPBuses; ++bus) {
    if ((smbBusMask >> bus & 1) == 0) {
      ispBuses[bus] = new CSMBusControllerDummy(NameAppend("DummySmb1", 0), this);
      (void)ispBuses[bus]->DbgLevelSet(kBusDebugLevel);
      continue;
    }
    auto* master = new CSMBusController(
        NameAppend("Smb", static_cast<int>(bus)), this, hal::Window(hal::Address(smb::Base(bus))),
        static_cast<uint32_t>(smb::kFirstLine) + bus, CSMBusController::kTaskPriority);
    (void)master->DbgLevelSet(kBusDebugLevel);
    master->SetSMBRegisters(bus, false);
    ispBuses[bus] = master;
  }
}

CSMBusController* CSystemConfigurator::SMBInstanceGet(uint32_t bus) {
  return bus < kISPBuses ? ispBuses[bus] : nullptr;
}

CSpmiController* CSystemConfigurator::SpmiInstanceGet(uint32_t) { return nullptr; }

CISPTimer* CSystemConfigurator::ISPTimerGet() {
  for (TimerSlot& slot : timers) {
    if (slot.timer != nullptr && slot.available) {
      slot.available = false;
      return slot.timer;
    }
  }
  VRN_ERROR("ISPTimerGet: NULL\n");
  return nullptr;
}

void CSystemConfigurator::ISPTimerReturn(CISPTimer* timer) {
  for (TimerSlot& slot : timers) {
    if (timer != nullptr && slot.timer == timer) slot.available = true;
  }
}
