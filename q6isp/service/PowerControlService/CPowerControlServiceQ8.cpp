// Switching a power domain: the control-register request, the wait for its state, and the ISP
// registers that a switched-on domain needs; client counting over it.
#include "q6isp/service/PowerControlService/CPowerControlServiceQ8.h"

#include "hal/cpu.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"

namespace {

constexpr char kLogSource[] = "service/PowerControlService/CPowerControlServiceQ8";

/// Bit 0 is set after every switch-on.
constexpr uint64_t kPowerUpRegister = 0x2'2B80'0008;
/// Written with 1 after the depth engine's domain comes on.
constexpr uint64_t kDepthEnginePowerUpRegister = 0x2'2BA1'E000;

constexpr int kDebugLevel = 30;
/// The warp engine's microcode takes this long to start or stop, ms.
constexpr TICKS kWarpSettleMs = 2;

void SetPowerUpBit() { hal::Window(hal::Address(kPowerUpRegister)).set32(0, 1); }

}  // namespace

CPowerControlServiceQ8::CPowerControlServiceQ8(const char* name, CObject* parent)
    : CPowerControlService(name, parent) {
  for (uint8_t& on : domainOn) on = 1;
  (void)DbgLevelSet(kDebugLevel);
}

CPowerControlServiceQ8::~CPowerControlServiceQ8() = default;

uint32_t CPowerControlServiceQ8::ControlRegister(_ePowerDomainId domain) const {
  return pmuBase.read32(kRegisterStride * domain);
}

int CPowerControlServiceQ8::PowerControl(_ePowerDomainId domain, bool on) {
  if (!MayAct(domain)) return 0;
  CScopedLock guard(lock);
  (void)ControlRegister(domain);
  if (on == (domainOn[domain] != 0)) return 1;
  if (on) {
    SwitchOn(domain);
  } else {
    SwitchOff(domain);
  }
  domainOn[domain] = on ? 1 : 0;
  return 1;
}

void CPowerControlServiceQ8::SwitchOn(_ePowerDomainId domain) {
  ++powerOnCount;
  pmuBase.write32(kRegisterStride * domain, kRequestOn);
  KS_delay(SELFTASK, 1);
  while ((ControlRegister(domain) & kStateMask) != kStateMask) hal::relax();
  if (domain == kPowerDomainWarpEngine) {
    CISPBESProcDrvQ8::LoadWarpM3();
    KS_delay(SELFTASK, kWarpSettleMs);
    SetPowerUpBit();
    return;
  }
  SetPowerUpBit();
  if (domain == kPowerDomainDepthEngine) {
    hal::Window(hal::Address(kDepthEnginePowerUpRegister)).write32(0, 1);
  }
}

void CPowerControlServiceQ8::SwitchOff(_ePowerDomainId domain) {
  ++powerOffCount;
  pmuBase.write32(kRegisterStride * domain, kRequestOff);
  while ((ControlRegister(domain) & kStateMask) != 0) KS_delay(SELFTASK, 1);
  if (domain == kPowerDomainWarpEngine) {
    CISPBESProcDrvQ8::StopWarpM3();
    KS_delay(SELFTASK, kWarpSettleMs);
  }
}

int CPowerControlServiceQ8::GetPowerStatus(_ePowerDomainId domain) {
  if (!MayAct(domain)) return 0;
  CScopedLock guard(lock);
  (void)ControlRegister(domain);
  return domainOn[domain];
}

int CPowerControlServiceQ8::Resume() {
  {
    CScopedLock guard(lock);
    domainOn[kPowerDomainDepthEngine] = 1;
  }
  return PowerControl(kPowerDomainDepthEngine, false);
}

// A removal from a domain without clients would wrap the count, and the domain would never be
// switched on again: it is logged and ignored.
int CPowerControlServiceQ8::RegisterDomainClientPriv(_ePowerDomainId domain, bool add) {
  if (!MayAct(domain)) return 0;
  CScopedLock guard(lock);
  if (add) {
    if (clientCount[domain] == 0) (void)PowerControl(domain, true);
    ++clientCount[domain];
    return 1;
  }
  if (clientCount[domain] == 0) {
    VRN_ERROR("domain %u has no client to remove", static_cast<unsigned>(domain));
    return 1;
  }
  if (--clientCount[domain] == 0) (void)PowerControl(domain, false);
  return 1;
}
