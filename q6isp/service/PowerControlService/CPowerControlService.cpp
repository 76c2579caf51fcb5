// The PMU base that the host announces, checked against the register windows.
#include "q6isp/service/PowerControlService/CPowerControlService.h"

#include "rtxc/rtxc.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "service/PowerControlService/CPowerControlService";

/// Every call that brings a base, counted for the log.
constinit uint32_t baseCalls = 0;

/// The whole PMU block lies in the window where the host places peer registers, or in the ISP's.
bool InRegisterWindows(hal::Address base) {
  const uint64_t length = CPowerControlService::kPMUBlockBytes;
  if (vrn::kLinkParameters.peer_registers.Contains(base, length)) return true;
  const vrn::AddressRange isp{hal::Address(bsp::wire::kIspRegistersBase),
                              bsp::wire::kIspRegistersSize};
  return isp.Contains(base, length);
}

}  // namespace

CPowerControlService::CPowerControlService(const char* name, CObject* parent)
    : CObject(name, parent) {
  instance = this;
}

CPowerControlService::~CPowerControlService() {
  if (instance == this) instance = nullptr;
}

bool CPowerControlService::SetPMUBaseAddress(hal::Address base) {
  if (!base) return false;
  if (!InRegisterWindows(base)) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "PMU base 0x%llx outside the register windows: ignored",
                   static_cast<unsigned long long>(base.value()));
    return false;
  }
  ++baseCalls;
  if (pmuBase && DbgLevelGet() >= vrn::kErrorLevel) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "PMU address already set %d",
                   static_cast<int>(baseCalls));
  }
  pmuBase = hal::Window(base);
  CLogger::Print("PowerControlSet: pPMUAddress %p\n",
                 reinterpret_cast<void*>(static_cast<uintptr_t>(base.value())));
  KS_delay(SELFTASK, 1);
  CLogger::Print("PowerControlSet: Delay 1ms\n");
  (void)PowerControl(kPowerDomainDepthEngine, false);
  return true;
}
