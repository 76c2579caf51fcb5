// The driver of the magnetometer on I2C bus 0, behind the "compass" service. A program that the
// chip's interrupt starts copies its FIFO packets into SCM memory; the driver drains them on its
// loop, checks each packet, compensates the field and hands it to the compass's sample path.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/drivers/HSCDCompass.h"

class HSCDTD602A final : public HSCDCompass {
 public:
  static constexpr size_t kPacketBytes = 16;
  /// One packet a capture: the module holds up to eight.
  static constexpr uint8_t kMostWatermark = 1;

  HSCDTD602A();

  struct Counters {
    uint64_t mismatched_rate = 0;
    uint64_t invalid = 0;
    uint64_t jumps = 0;
    uint64_t jump_maximum = 0;  ///< 16.16 µT.
    uint64_t spikes = 0;
    uint64_t reserved_bad = 0;
  };
  const Counters& counters() const { return counters_; }

 private:
  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  int32_t rawToUnits(int32_t raw) override;
  Status setPower(bool on) override;
  Status setSampleInterval(uint32_t interval, uint32_t batch) override;
  Status setTestMode(uint32_t old_mode, uint32_t new_mode, Bytes data) override;
  using PellumSensor::currentInterval;
  Status currentPowerMode(Reply& reply) override;

  Status SetBatchDepth(uint32_t interval, uint32_t batch);
  void InstallProgram();
  /// Disables the trigger, configures both targets again and reinstalls the capture program.
  void restartCapture();
  void HandleCapture(std::span<const std::byte> bytes, base::Micros time) override;
  void HandlePacket(std::span<const std::byte> packet, base::Micros time);
  /// False when the packet is a spike, which is dropped.
  bool CheckJump(const std::array<float, 3>& value, int32_t temperature);
  void RegisterCounters();

  uint8_t device_id_ = 0;
  uint8_t revision_ = 0;
  uint8_t watermark_ = 1;
  uint8_t rate_code_ = 0;
  uint8_t batch_multiplier_ = 1;
  Counters counters_{};
  std::array<float, 3> previous_{};
  int32_t previous_temperature_ = 0;
  bool no_history_ = true;
};
