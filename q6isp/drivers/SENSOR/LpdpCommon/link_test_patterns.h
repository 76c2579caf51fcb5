// The test patterns of the LPDP sensors: colour bars, four solid colours and the pattern
// generator's own codes from the sensor, and three patterns that the link's transmitter sends in
// place of the image (PN31, PRBS7, D10.2), which exist only while streaming. The transmitter's
// patterns are switched off again before any other pattern is enabled.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/LpdpCommon/sensor_registers.h"

class LinkTestPatterns {
 public:
  static constexpr unsigned int kPN31 = 6;
  static constexpr unsigned int kPRBS7 = 7;
  static constexpr unsigned int kD102 = 8;

  /// How a chip selects its colour bars: a byte or a 16-bit word at `reg`.
  struct ColourBars {
    uint16_t reg;
    uint16_t value;
    bool word;
  };

  LinkTestPatterns(const SensorRegisters& regs, ColourBars bars) : regs_(regs), bars_(bars) {}

  /// The id becomes the current pattern after every enable, and after a disable whose current
  /// pattern was one of the transmitter's.
  void Set(unsigned int pattern, bool enable, bool streaming);
  uint32_t Current() const { return current_; }

 private:
  void Enable(unsigned int pattern, bool streaming);
  void Disable(unsigned int pattern, bool streaming);
  void TransmitterPattern(bool prbs);

  const SensorRegisters& regs_;
  ColourBars bars_;
  uint32_t current_ = 0;
};
