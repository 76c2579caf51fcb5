// The handset's inertial measurement unit on the always-on SPI bus: an accelerometer and a
// gyroscope that sample the rigid-body world into a FIFO of 20-byte frames, and raise their
// interrupt line while the FIFO holds its watermark.
//
// A transaction is a register address, then data. The address carries no read bit: the master
// clocks out all-ones filler to read, so a transaction whose first data byte is 0xFF is a read.
// Reads of the FIFO port stream frames; other reads and writes step through the registers.
//
// Noise is Gaussian from the board's random source, so a run depends on its seed alone.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/buses/slave.h"
#include "zizov/wire/imu.h"

namespace rig {

class Imu : public SpiSlave {
 public:
  static constexpr size_t kFrameBytes = sizeof(spu::imu::Frame);
  static constexpr size_t kFifoFrames = 102;  // 2 KiB.

  struct Noise {
    double accel_g = 0.002;  ///< Standard deviation of each axis.
    double gyro_dps = 0.05;
  };

  Imu(Board& board, const MotionWorld& world);

  /// High while the FIFO holds at least its watermark.
  Line& interrupt() { return interrupt_; }
  void SetIdentity(uint8_t device_id, uint8_t revision);
  void SetManufacturer(uint8_t code) { registers_[spu::imu::reg::kManufacturer] = code; }
  /// The next frame comes with the invalid-frame header and without its temperature.
  void MarkNextFrameInvalid() { mark_invalid_ = true; }
  /// A register as the chip holds it.
  uint8_t Register(uint8_t address) const { return registers_[address & spu::imu::kAddressMask]; }
  void SetNoise(const Noise& noise) { noise_ = noise; }
  /// A constant offset of the gyroscope, degrees per second in the body frame.
  void SetGyroBias(const MotionWorld::Vector& bias) { gyro_bias_ = bias; }
  void SetTemperature(double celsius) { celsius_ = celsius; }
  /// Every byte read, registers and FIFO, answers through `bend` until an empty one replaces it.
  void BendAnswers(AnswerBend bend) { bend_ = std::move(bend); }

  /// Frames made since power-up, and frames lost to a full FIFO.
  uint64_t frames() const { return frames_; }
  uint64_t overflows() const { return overflows_; }
  /// Counts a g is worth at the current range; and a degree per second.
  double CountsPerG() const;
  double CountsPerDps() const;
  /// The sampling interval that register 0x17 selects, none while both sensors are off.
  std::optional<Duration> Interval() const;

  void Select() override;
  uint8_t Exchange(uint8_t byte) override;
  void Deselect() override;

 private:
  using Frame = std::array<uint8_t, kFrameBytes>;
  enum class Phase { kAddress, kFirstData, kRead, kWrite };

  void WriteRegister(uint8_t address, uint8_t value);
  uint8_t ReadRegister(uint8_t address);
  uint8_t ReadFifo();
  void Reschedule();
  void Sample();
  Frame MakeFrame();
  int16_t Quantise(double value, double counts_per_unit, double sigma);
  void UpdateInterrupt();
  bool AccelSelected() const;

  Board& board_;
  const MotionWorld& world_;
  std::array<uint8_t, 0x80> registers_{};
  std::deque<Frame> fifo_;
  Frame reading_{};
  size_t read_offset_ = kFrameBytes;  ///< Within `reading_`; at its end the next frame is taken.
  Phase phase_ = Phase::kAddress;
  uint8_t address_ = 0;
  Line interrupt_;
  Timer sampler_;
  std::optional<Duration> interval_;
  Noise noise_{};
  MotionWorld::Vector gyro_bias_{};
  double celsius_ = 30;
  bool mark_invalid_ = false;
  AnswerBend bend_;
  uint64_t frames_ = 0;
  uint64_t overflows_ = 0;
};

}  // namespace rig
