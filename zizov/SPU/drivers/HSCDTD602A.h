// The driver of the magnetometer on I2C bus 0, behind the "compass" service. A program that the
// chip's interrupt starts copies its FIFO packets into SCM memory; the driver drains them on its
// loop, checks each packet, compensates the field and hands it to the compass's sample path.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/SPU/drivers/CompassCompensation.h"
#include "zizov/SPU/sensor/Compass.h"

class HSCDTD602A final : public Compass {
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
  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override;
  Status writeRegisters(uint16_t reg, Bytes data) override;
  std::span<const uint8_t> registerDumpList() override;
  Status currentInterval(uint32_t& interval) override;
  using PellumSensor::currentInterval;
  Status currentPowerMode(Reply& reply) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Vector transformSample(const Vector& value) override { return compensation_.Transform(value); }

  Status Write(uint8_t reg, uint8_t value);
  Status Read(uint8_t reg, uint8_t& value);
  Status ReadTrims();
  Status SetBatchDepth(uint32_t interval, uint32_t batch);
  void InstallProgram();
  void RestartCapture();
  void OnCapture();
  void DrainCaptures();
  void HandlePacket(std::span<const std::byte> packet, base::Micros time);
  /// False when the packet is a spike, which is dropped.
  bool CheckJump(const std::array<float, 3>& value, int32_t temperature);
  void RegisterCounters();

  KQSMBScmDevice device_;
  uint8_t device_id_ = 0;
  uint8_t revision_ = 0;
  uint8_t watermark_ = 1;
  uint8_t rate_code_ = 0;
  uint8_t control_ = 0;
  uint8_t batch_multiplier_ = 1;
  Counters counters_{};
  std::array<float, 3> previous_{};
  int32_t previous_temperature_ = 0;
  bool no_history_ = true;
  CompassCompensation compensation_;
  bool coarse_scale_ = false;
  std::array<spu::bus::TransferOp, 2> program_{};
  RunLoopEventSource drain_;
};
