// What the two closed-loop ROHM drivers (ROHM64305, ROHM64303) share on the device side: focus
// enable with its fixed code, and parking the lens at zero current, in standby and on the ramp
// toward it. Each driver sends a current code its own way (`WriteDac`) and may add parking
// writes of its own (`ParkingWrites`); the ramp delays are the driver's.
//
// The class adds no operation that callers see: the drivers keep the slot order of the focus
// base. Codes are 11-bit, 1024 being zero current.
#pragma once

#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"

class CAutoFocusRohmAps : public CAutoFocusDevice {
 public:
  /// The delays (ns) that the ramps report: toward standby, toward infinity.
  struct RampDelays {
    uint32_t park;
    uint32_t wake;
  };

  uint32_t Standby(bool enter) override;
  int FocusEnable(bool enable, unsigned short fixedDac) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  uint32_t StandbyToInfinityDelayGet() override;

 protected:
  static constexpr uint16_t kZeroCurrent = 1024;

  CAutoFocusRohmAps(const char* name, CObject* parent, CSMBusController* bus, unsigned long address,
                    RampDelays delays);

  /// Stores `code` as the last written one and sends it, or says why it cannot.
  virtual uint32_t WriteDac(uint16_t code) = 0;
  /// What the chip needs besides zero current when the lens is parked in standby.
  virtual void ParkingWrites() {}
  /// The out-argument of `StandbyToInfinity`.
  void WakeDelaySet(unsigned int* delay) const;

  uint8_t focusEnabled = 1;
  uint16_t fixedDAC = 0;
  uint16_t olTargetDAC = kZeroCurrent;

 private:
  RampDelays delays_;
};
