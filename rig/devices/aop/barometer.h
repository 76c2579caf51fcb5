// The barometric pressure sensor on I2C bus 1. It converts when its measure register asks for a
// forced conversion, or continuously in normal mode, and then raises its interrupt until the result
// is read. Its trims are one of the two formats; it finds the raw values that its own compensation
// formulas map to the pressure and temperature it is given, by numerical inversion.
#pragma once

#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class Barometer : public I2cRegisterChip {
 public:
  enum class Format { kA, kB };
  static constexpr Duration kConversionTime = 5ms;

  Barometer(Board& board, Format format = Format::kA);

  Line& interrupt() { return interrupt_; }
  /// Takes effect from the next conversion; so does a change of format.
  void set_pressure(double pascal) { pressure_ = pascal; }
  void set_temperature(double celsius) { temperature_ = celsius; }
  void set_format(Format format);
  /// Sets the chip ID and revision registers, as another part would have them.
  void set_identity(uint8_t chip_id, uint8_t revision);
  /// The next result reads as six zero bytes.
  void ZeroNextResult() { zero_next_ = true; }
  uint64_t conversions() const { return conversions_; }

  /// What the compensation of the chip's format makes of raw values: {Pa, °C}.
  std::pair<double, double> Compensate(uint32_t raw_pressure, uint32_t raw_temperature) const;

 private:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  /// The result's six bytes are read through its one address, 0xFF.
  uint32_t RegisterAfter(uint32_t address) const override;
  void Reprogram();
  void Convert();
  uint32_t RawTemperature() const;
  uint32_t RawPressure(uint32_t raw_temperature) const;
  double TemperatureOf(uint32_t raw_temperature) const;

  Format format_;
  Line interrupt_;
  Timer converter_;
  double pressure_ = 101325.0;
  double temperature_ = 25.0;
  bool zero_next_ = false;
  uint64_t conversions_ = 0;
};

}  // namespace rig
