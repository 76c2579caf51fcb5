// The camera's GPIO expander at 0x75 on an I2C bus: one output, GPIO 0, and the adjustable supply
// BUCK0 (1440 mV + 7.5 mV a code). Works on any bus controller, the PMU's bridges included.
// Initialize drives GPIO 0 low and forgets the last voltage, so the next SetVoltage writes.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CGPIODriverYiv : public CGPIODriver {
 public:
  /// What the last voltage holds while it is unknown.
  static constexpr int kUnknownVoltage = 0x7FFF'FFFF;

  CGPIODriverYiv(const char* name, CObject* parent, CSMBusController* bus);
  ~CGPIODriverYiv() override;

  /// 0, 2 when the expander does not answer, or the bus's failure.
  uint32_t Initialize(bool reset) override;
  uint32_t Reset(bool reset) override { return Initialize(reset); }
  /// 1, or 0 on a bus failure.
  uint32_t GpioSet(unsigned int pin, bool level) override;
  /// Bit 0 of the level register; 0 when the read fails.
  uint32_t GpioRead(unsigned int pin) override;
  /// 1 when written; 0 below the minimum (code 0 is still written), on a bus failure or for an
  /// index other than 0.
  uint32_t SetVoltage(unsigned int index, int millivolts) override;
  /// BUCK0 in mV as read back; 0.0 on a bus failure.
  float GetOutputs(unsigned int index, bool print) override;

  static CGPIODriverYiv* Instance() { return instance_; }

 private:
  [[nodiscard]] uint32_t ReadRegister(uint16_t reg, uint8_t* value);
  [[nodiscard]] uint32_t WriteRegister(uint16_t reg, uint8_t value);
  /// The first read of Initialize, repeated while the bus answers 1.
  [[nodiscard]] uint32_t AwaitExpander(uint8_t* value);

  static inline CGPIODriverYiv* instance_ = nullptr;
  int lastVoltage_ = kUnknownVoltage;
};
