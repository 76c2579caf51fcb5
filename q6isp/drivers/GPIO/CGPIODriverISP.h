// The ISP's own twenty GPIO pins, reached through their register words. Pins 0-3 are active low
// (a high level clears bit 0 of the pin's word, a read answers its inverse); pins 4-19 have a
// word each that is written whole. A pin number above 19 reaches no register.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "vrn/core/CObject.h"

class CGPIODriverISP : public CObject {
 public:
  static constexpr uint32_t kPins = 20;

  CGPIODriverISP(const char* name, CObject* parent);
  ~CGPIODriverISP() override;

  /// Changes nothing: the pins need no set-up.
  virtual uint32_t Configure(unsigned int pin, uint32_t gpioAttrib);
  /// 1.
  virtual uint32_t GpioSet(unsigned int pin, bool level);
  /// 0 or 1; 0 for a pin that does not exist.
  virtual uint32_t GpioRead(unsigned int pin);

  static CGPIODriverISP* Instance() { return instance_; }

 private:
  static inline CGPIODriverISP* instance_ = nullptr;
  const hal::Window block_;
};
