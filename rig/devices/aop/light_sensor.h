// The five-channel ambient-light sensor on I2C bus 0. While enabled it integrates for the time of
// its integration code, then leaves the counts (light x channel response x gain x time) in its
// result block and pulses its interrupt; a count that would pass 24 bits saturates.
#pragma once

#include <array>
#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"
#include "zizov/wire/light.h"

namespace rig {

class LightSensor : public I2cRegisterChip {
 public:
  /// Counts a lux, a step of 2,780 µs, at gain 1.
  static constexpr std::array<double, 5> kResponse{0.3, 0.5, 0.4, 0.2, 0.1};
  static constexpr double kStep = 2780;  ///< µs
  static constexpr uint32_t kFullScale = 0xFFFFFF;
  static constexpr uint32_t kChipId = 0x00C7'2401;

  explicit LightSensor(Board& board);

  Line& interrupt() { return interrupt_; }
  void set_lux(double lux) { lux_ = lux; }
  /// Counts of a channel's zero offset, as its register pair holds it: low byte first, the
  /// magnitude in 11 bits and the sign in bit 11.
  void set_zero_offset(size_t channel, int16_t offset);
  unsigned integrations() const { return integrations_; }
  bool enabled() { return ((*this)[spu::light::reg::kEnable] & 1) != 0; }

 private:
  void WriteRegister(uint32_t address, uint8_t value) override;
  void Integrate();
  void Finish();

  Line interrupt_;
  Timer integration_;
  double lux_ = 0;
  unsigned integrations_ = 0;
};

}  // namespace rig
