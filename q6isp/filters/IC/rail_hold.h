// A camera position's power rails held on for the length of one command: each rail that was off
// is switched on (and waited for) when the hold begins and off again when it ends; a rail that
// was on stays as it was. Without a power supply nothing is switched.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace q6isp::capture {

class RailHold {
 public:
  /// Holds nothing unless `needed`.
  RailHold(unsigned long position, std::initializer_list<ePowerRail> rails, bool needed = true)
      : position_(position) {
    CPowerSupply* const supply = CPowerSupply::instance;
    if (!needed || supply == nullptr) return;
    for (const ePowerRail rail : rails) {
      if (count_ == switched_.size() || supply->IsPowerOn(position, rail)) continue;
      (void)supply->TurnOnPower(position, rail);
      (void)supply->WaitHWReady();
      switched_[count_++] = rail;
    }
  }
  ~RailHold() {
    CPowerSupply* const supply = CPowerSupply::instance;
    if (supply == nullptr) return;
    for (size_t n = count_; n > 0; --n) (void)supply->TurnOffPower(position_, switched_[n - 1]);
  }
  RailHold(const RailHold&) = delete;
  RailHold& operator=(const RailHold&) = delete;

 private:
  unsigned long position_;
  std::array<ePowerRail, 4> switched_{};
  size_t count_ = 0;
};

}  // namespace q6isp::capture
