// The configurator's construction, in the board's order: the memory dump and the configuration
// block's driver, the tunable manager, the channel tables and the I2C masters, the GPIO map, the
// rails, the host state, and the coefficient tables of algorithm control.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CMemoryDump.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/neighbour_services.h"

namespace {

/// The pipes that the tunable manager keeps save lists for.
constexpr uint32_t kTunablePipes = 2;
constexpr int kBusDebugLevel = 20;

/// Each stream's entry before its first grant: no size, the ids that the back end starts with.
constexpr CSystemConfigurator::sMCacheStreamTable kInitialStreams{{
    {.size = 0, .count = 1, .ids = {4}},
    {.size = 0, .count = 3, .ids = {10, 11, 12}},
    {.size = 0, .count = 1, .ids = {4}},
    {.size = 0, .count = 1, .ids = {4}},
    {.size = 0, .count = 1, .ids = {13}},
}};

}  // namespace

CSystemConfigurator::CSystemConfigurator(const char* name, CObject* parent, bool restore)
    : CObject(name, parent), mcacheStreams(kInitialStreams), boardBuilt(true) {
  instance = this;
  restoreTunables = restore;
  memoryDump = new CMemoryDump(NameAppend("MemDump"), this, kMemoryDumpBytes);
  configDrv = CConfigDrv::Instance(this);
  TraceEvent(KTRACE_EVENT_MSC_CONFIGDRV_AVAILABLE);
  tunableManager = TunableManager::Create(ChipIDGet(), kTunablePipes, this);
  TraceEvent(KTRACE_EVENT_MSC_TUNABLE_DONE);
  for (TimerSlot& slot : timers) slot = {nullptr, false};
  ChannelMappingInit();
  SmbChannelInit();
  dummyBus = new CSMBusControllerDummy(NameAppend("DummySmb", 0), this);
  (void)dummyBus->DbgLevelSet(kBusDebugLevel);
  TraceEvent(KTRACE_EVENT_MSC_SMB_DONE);
  TraceEvent(KTRACE_EVENT_MSC_LPDP_DONE);
  powerSupply = PowerDiscoverSMB("PowerSupplyDrv", this);
  gpioConfig = {};
  (void)GeneralGpioInit();
  if (powerSupply != nullptr) {
    powerSupply->WaitTaskReady();
    (void)powerSupply->TurnOnAllRail();
  }
  pmpControlEnable = false;
  ClearHostState();
  sysConfig.defaultClock = kISPClock300MHz;
  sysConfig.defaultClockMHz = 0;
  irRgbMode = 0;
  if (restoreTunables && tunableManager != nullptr) {
    tunableManager->RestoreTunables(0);
    tunableManager->RestoreTunables(1);
  }
  AlgoMisc::CreateInstance();
  mcacheRotationCounter = 0;
  for (uint32_t& base : idClearRegisters) base = 0;
}

void CSystemConfigurator::TraceEvent(uint32_t event) {
  KTraceMarker(static_cast<eKTraceEventLog>(event));
}
