// The driver of the magnetometer that some boards fit on I2C bus 1 in place of the one on bus 0,
// behind the second "compass" row. A program that the chip's interrupt starts reads its one
// 8-byte sample; the driver compensates it on its loop and hands it to the compass's sample path.
// The part has no FIFO and no validity bits, and no temperature terms; its charger compensation
// of version 1 subtracts a fixed offset by the charging current's bucket.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/SPU/drivers/CompassCompensation.h"
#include "zizov/SPU/sensor/Compass.h"

class HSCDT600A final : public Compass {
 public:
  static constexpr size_t kSampleBytes = 8;

  HSCDT600A();

 private:
  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  int32_t rawToUnits(int32_t raw) override;
  Status setPower(bool on) override;
  Status setSampleInterval(uint32_t interval, uint32_t batch) override;
  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override;
  Status writeRegisters(uint16_t reg, Bytes data) override;
  std::span<const uint8_t> registerDumpList() override;
  Status currentInterval(uint32_t& interval) override;
  using PellumSensor::currentInterval;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Vector transformSample(const Vector& value) override { return compensation_.Transform(value); }

  Status writeRegister8(uint8_t reg, uint8_t value);
  Status readRegister8(uint8_t reg, uint8_t& value);
  Status ReadTrims();
  /// Key 213 of version 1: the current in the host's units, and its bucket.
  Status SetBucketCurrent(Bytes data);
  void InstallProgram();
  void restartCapture();
  void OnCapture();
  void drainCaptures();
  void HandleSample(std::span<const std::byte> bytes, base::Micros time);

  KQSMBScmDevice device_;
  uint8_t device_id_ = 0;
  uint8_t control_ = 0;  ///< Register 0x13.
  uint8_t setup_ = 0;    ///< Register 0x14.
  uint32_t bucket_current_ = 0;
  uint8_t bucket_ = 0;
  CompassCompensation compensation_;
  std::array<spu::bus::TransferOp, 2> program_{};
  RunLoopEventSource drain_;
};
