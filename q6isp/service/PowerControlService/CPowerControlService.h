// The camera's power-control service: switches the ISP's power domains on and off through the
// power-management unit whose register block the host announces, keeps the last state written
// for each domain, and counts each domain's clients so that it stays on while one needs it.
//
// Until the host gives a PMU base every operation answers 0 and touches no register. The base is
// a host address: it is taken only when the whole register block lies inside the peer-register
// or the ISP window. The waits for a domain to reach its state have no time-out.
#pragma once

#include <cstdint>

#include "hal/address.h"
#include "hal/registers.h"
#include "vrn/core/CObject.h"

/// The ISP's power domains.
enum _ePowerDomainId : uint32_t {
  kPowerDomainDepthEngine = 6,  ///< Switched off when the PMU base arrives and on Resume().
  kPowerDomainWarpEngine = 7,   ///< The back end's warp engine; gated by `powerServiceEnable`.
  kPowerDomainCount = 12,
};

class CPowerControlService : public CObject {
 public:
  /// One 32-bit control register a domain, 8 bytes apart.
  static constexpr uint64_t kRegisterStride = 8;
  static constexpr uint64_t kPMUBlockBytes = (kPowerDomainCount - 1) * kRegisterStride + 4;

  /// Stores the base and switches the depth engine's domain off. A null base, or one whose block
  /// leaves both register windows, is ignored (the second logged): false. A second base replaces
  /// the first after a logged error.
  [[nodiscard]] bool SetPMUBaseAddress(hal::Address base);
  void PowerServiceEnable(uint8_t enable) { powerServiceEnable = enable; }
  bool IsPMUValid() const { return static_cast<bool>(pmuBase); }

  /// 1 once the domain is in the requested state; 0 when nothing was done (no PMU base, or the
  /// warp engine's domain while the service is disabled).
  virtual int PowerControl(_ePowerDomainId domain, bool on) = 0;
  /// The last state written: 1 on; 0 off, or under the same conditions as PowerControl.
  virtual int GetPowerStatus(_ePowerDomainId domain) = 0;
  /// Forces the depth engine's domain off at the PMU.
  virtual int Resume() = 0;
  /// Adds (`add`) or removes a client of the domain; the first switches it on, the last off.
  virtual int RegisterDomainClientPriv(_ePowerDomainId domain, bool add) = 0;

  static inline CPowerControlService* instance = nullptr;

 protected:
  CPowerControlService(const char* name, CObject* parent);
  ~CPowerControlService() override;

  /// Whether an operation on the domain may act now.
  bool MayAct(_ePowerDomainId domain) const {
    return pmuBase && (domain != kPowerDomainWarpEngine || powerServiceEnable != 0);
  }

  hal::Window pmuBase;  ///< Null until the host gives a base.
  uint8_t powerServiceEnable = 0;
};
