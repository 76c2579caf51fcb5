// The engine's power control. The chip-independent service does nothing and answers success; on
// the chips that switch the engine's power domains themselves, CPowerControlServiceOmbrelQ8 does
// it through the power-management unit, whose address the host gives, and keeps what the engine
// loses while it is off. Until that address is known every domain operation answers 0.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class CPowerControlService : public CObject {
 public:
  /// The service for the chip: the switching one on chip 12 and on chip 10 after revision 0.
  static CPowerControlService* Create(eChipId chip, eChipRevision revision, CObject* parent);

  ~CPowerControlService() override;

  void SetPMUBaseAddress(uint64_t address);
  virtual void Reset();
  /// 1 when done, 0 when the power manager's address is not known yet.
  virtual int PowerUp();
  virtual int PowerDown();
  virtual void TurnOnDPE() {}

  bool Implemented() const { return mPowerControlServiceCreated; }
  uint32_t SwitchOns() const { return switchOns_; }
  uint32_t SwitchOffs() const { return switchOffs_; }

  static inline CPowerControlService* instance = nullptr;

 protected:
  /// A real service when `implemented`.
  CPowerControlService(const char* name, CObject* parent, bool implemented);

  uint64_t PMUBase() const { return pmuBase_; }
  void CountSwitch(bool on) { ++(on ? switchOns_ : switchOffs_); }

 private:
  bool mPowerControlServiceCreated;
  os::Mutex mutex_ = 0;
  uint32_t addressesGiven_ = 0;
  uint32_t switchOns_ = 0;
  uint32_t switchOffs_ = 0;
  uint64_t pmuBase_ = 0;
};
