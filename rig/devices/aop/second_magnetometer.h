// The other magnetometer that some boards fit in the first one's place, on I2C bus 1. While powered
// it samples the rigid-body world's field at the rate of its control register, with its own
// cross-axis coupling, into one 8-byte sample, and raises its interrupt until the sample is read.
#pragma once

#include <array>
#include <optional>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class SecondMagnetometer : public I2cRegisterChip {
 public:
  static constexpr double kScale = 0.075;  ///< µT a count.
  /// The part's cross-axis trims, as its trim registers hold them (each worth 0.0005).
  static constexpr std::array<int8_t, 6> kTrims{-10, 6, 14, -4, 8, -18};

  SecondMagnetometer(Board& board, const MotionWorld& world);
  Line& interrupt() { return interrupt_; }
  /// The sampling interval while it samples.
  std::optional<Duration> Interval() const;
  void set_noise(double microtesla) { noise_ = microtesla; }
  void set_temperature(double celsius) { temperature_ = celsius; }

 private:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  void Reprogram();
  void Sample();

  Board& board_;
  const MotionWorld& world_;
  Line interrupt_;
  Timer sampler_;
  double noise_ = 0.05;
  double temperature_ = 25;
};

}  // namespace rig
