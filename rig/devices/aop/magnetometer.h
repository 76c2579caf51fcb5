// The magnetometer on I2C bus 0: it samples the rigid-body world's field at the rate of its control
// register, with its own cross-axis coupling, into a FIFO of 16-byte packets, and raises its
// interrupt while the FIFO holds its watermark.
#pragma once

#include <array>
#include <deque>
#include <random>
#include <span>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/buses/slave.h"

namespace rig {

/// What a magnetometer with these cross-axis trims (each worth 0.0005) reads of `field`: it sees it
/// through its coupling M = [[1, b0, b1], [b2, 1, b3], [b4, b5, 1]].
std::array<double, 3> CoupledField(const MotionWorld::Vector& field,
                                   std::span<const int8_t, 6> trims);

class Magnetometer : public I2cRegisterChip {
 public:
  static constexpr uint8_t kRevision = 0x42;  ///< 0.075 µT a count.
  static constexpr double kScale = 0.075;
  /// The part's cross-axis trims, as its trim registers hold them (each worth 0.0005).
  static constexpr std::array<int8_t, 6> kTrims{12, -8, 5, 20, -15, 9};

  Magnetometer(Board& board, const MotionWorld& world);
  Line& interrupt() { return interrupt_; }
  /// The sampling interval while it samples.
  std::optional<Duration> Interval() const;
  void set_noise(double microtesla) { noise_ = microtesla; }
  /// A field of the handset's own, µT in the body frame, added to the earth's.
  void set_hard_iron(const MotionWorld::Vector& microtesla) { hard_iron_ = microtesla; }

 private:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  uint32_t RegisterAfter(uint32_t address) const override;
  void Reprogram();
  void Sample();
  void UpdateInterrupt();

  Board& board_;
  const MotionWorld& world_;
  Line interrupt_;
  Timer sampler_;
  std::deque<uint8_t> fifo_;
  double noise_ = 0.05;
  MotionWorld::Vector hard_iron_{};
};

}  // namespace rig
