// Keeps a camera module's rails on for the length of one calibration: the rails that were off are
// turned on when the guard is made and off again, in the reverse order, when it goes. Rails that
// were on are left alone. Without the board's power supply the guard does nothing.
#pragma once

#include <cstddef>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class PoweredRails {
 public:
  /// The module's rail, then its focus-actuator rail.
  static constexpr ePowerRail kModuleAndFocus[] = {kPowerRailSensor, kPowerRailFocus};
  static constexpr ePowerRail kFocusOnly[] = {kPowerRailFocus};

  template <size_t kCount>
  PoweredRails(unsigned long channel, const ePowerRail (&rails)[kCount])
      : supply_(CPowerSupply::instance), channel_(channel) {
    static_assert(kCount <= kMaxRails);
    if (supply_ == nullptr) return;
    for (ePowerRail rail : rails) {
      if (supply_->IsPowerOn(channel_, rail)) continue;
      (void)supply_->TurnOnPower(channel_, rail);  // Answers 1 whatever happens.
      turnedOn_[count_++] = rail;
    }
  }

  ~PoweredRails() {
    while (count_ > 0) (void)supply_->TurnOffPower(channel_, turnedOn_[--count_]);
  }

  PoweredRails(const PoweredRails&) = delete;
  PoweredRails& operator=(const PoweredRails&) = delete;

 private:
  static constexpr size_t kMaxRails = 2;

  CPowerSupply* const supply_;
  const unsigned long channel_;
  ePowerRail turnedOn_[kMaxRails] = {};
  size_t count_ = 0;
};
