// The CD3710 bias supply on a camera-module I2C bus: a positive output (VPOS) and a negative one
// (VNEG), the bias voltages of the time-of-flight sensor path, set in millivolts. The board's
// power class creates it with the module's bus. The driver keeps the chip's maximum codes, the
// codes and output control it last wrote, and the last levels set; a level beyond the chip's
// range is clamped to it. A debug function dumps the chip's state and can ramp VNEG.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CCD3710 : public CDeviceDriverPeripheral {
 public:
  /// Its 7-bit I2C address.
  static constexpr unsigned long kDeviceId = 64;
  static constexpr uint32_t kOutputVpos = 4;
  static constexpr uint32_t kOutputVneg = 5;
  /// SpecialFn codes besides the two ramp guards.
  static constexpr uint64_t kSpecialState = 0;
  static constexpr uint64_t kSpecialReset = 0xDAC;

  /// Resets the chip.
  CCD3710(const char* name, CObject* parent, CSMBusController* bus);

  /// Wakes the chip and writes its start-up settings: 0.
  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }
  /// kSpecialState prints the chip's status and outputs, kSpecialReset resets it, a ramp guard
  /// ramps VNEG up to `limit` by `step` (the other guard from `value`): 0.
  uint64_t SpecialFn(uint64_t code, uint64_t limit, uint64_t step, uint64_t value) override;

  /// 1 when set; 0 on a bus failure or for an output other than kOutputVpos and kOutputVneg.
  uint32_t SetVoutLevel(uint32_t output, float millivolts);

 private:
  [[nodiscard]] uint32_t SetVpos(float millivolts);
  [[nodiscard]] uint32_t SetVneg(float millivolts);
  /// The bus's result.
  [[nodiscard]] uint32_t ReadRegisters(uint8_t reg, uint8_t* bytes, size_t count);
  [[nodiscard]] uint32_t WriteRegisters(uint8_t reg, const uint8_t* bytes, size_t count);
  void ReadLimitsAndState();
  void PrintState();
  /// Raises the VNEG code while the chip reports no fault; the code it reached.
  uint64_t Ramp(uint64_t limit, uint64_t step, const uint64_t* start);
  void DumpRegisters();

  CSMBusController* smbus;
  uint8_t vposMaxCode = 0;
  uint8_t vposCode = 0;
  float lastVposLevel = 0;
  uint8_t outputControl = 0;
  uint8_t vnegMaxCode[2] = {};
  uint8_t vnegCode[2] = {};
  float lastVnegLevel = 0;
};
