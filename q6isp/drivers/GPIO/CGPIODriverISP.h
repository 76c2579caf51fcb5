// The ISP's own twenty GPIO pins, reached through their register words. Pins 0-3 are active low
// (a high level clears bit 0 of the pin's word, a read answers its inverse); pins 4-19 have a
// word each that is written whole. A pin number above 19 reaches no register.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/bases/CDeviceDriver.h"

class CGPIODriverISP : public CGPIODriver {
 public:
  static constexpr uint32_t kPins = 20;

  CGPIODriverISP(const char* name, CObject* parent);
  ~CGPIODriverISP() override;

  /// Changes nothing: the pins need no set-up.
  uint32_t Configure(unsigned int pin, gpioAttrib attributes) override;
  /// 1.
  uint32_t GpioSet(unsigned int pin, bool level) override;
  /// 0 or 1; 0 for a pin that does not exist.
  uint32_t GpioRead(unsigned int pin) override;

  static CGPIODriverISP* Instance() { return instance_; }

 private:
  static inline CGPIODriverISP* instance_ = nullptr;
  const hal::Window block_;
};
