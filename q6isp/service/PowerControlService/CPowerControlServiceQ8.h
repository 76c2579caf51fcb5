// The current generation's power-control service "ProcPower": the domain switching of the PMU,
// serialised by one lock that its owner may take again (a client registration switches the
// domain while it holds it).
#pragma once

#include <cstdint>

#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "vrn/os/owned.h"

class CPowerControlServiceQ8 : public CPowerControlService {
 public:
  CPowerControlServiceQ8(const char* name, CObject* parent);
  ~CPowerControlServiceQ8() override;

  int PowerControl(_ePowerDomainId domain, bool on) override;
  int GetPowerStatus(_ePowerDomainId domain) override;
  int Resume() override;
  int RegisterDomainClientPriv(_ePowerDomainId domain, bool add) override;

  uint32_t PowerOnCount() const { return powerOnCount; }
  uint32_t PowerOffCount() const { return powerOffCount; }
  uint32_t ClientCount(_ePowerDomainId domain) const { return clientCount[domain]; }

 private:
  static constexpr uint32_t kRequestOn = 0x3FF;
  static constexpr uint32_t kRequestOff = 0x3F0;
  static constexpr uint32_t kStateMask = 0xFF;  ///< 0xFF on, 0 off.

  uint32_t ControlRegister(_ePowerDomainId domain) const;
  void SwitchOn(_ePowerDomainId domain);
  void SwitchOff(_ePowerDomainId domain);

  uint8_t domainOn[kPowerDomainCount];  ///< The last state written; all on at construction.
  uint32_t clientCount[kPowerDomainCount] = {};
  os::OwnedMutex lock;
  uint32_t powerOnCount = 0;
  uint32_t powerOffCount = 0;
};
