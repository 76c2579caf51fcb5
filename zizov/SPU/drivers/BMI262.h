// The driver of the inertial measurement unit that supplies both the accelerometer and the
// gyroscope. It reaches the chip over SPI through the motion sensor's SCM; a program that the
// chip's interrupt starts copies its FIFO into SCM memory, and the driver drains the captured
// frames on its loop. It merges the two services' rate and power requests into one chip
// configuration, splits each frame into a gyroscope and an accelerometer sample, and stamps frames
// in time from the capture's time.
//
// It is the service "bmi262", which has no endpoint; "accel" and "gyro" forward to it.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/sensor/AccelGyro.h"
#include "zizov/wire/imu.h"

class BMI262 final : public SPUService, public AccelGyroDriver {
 public:
  using Status = spu::Status;

  static constexpr size_t kFrameBytes = sizeof(spu::imu::Frame);
  static constexpr uint32_t kMostWatermark = 48;
  static constexpr uint16_t kProbeScore = 110;

  BMI262(Accel& accel, Gyro& gyro);

  // For the two services.
  int32_t rawToUnits(Sensor sensor, int32_t raw) override;
  Status setPower(Sensor sensor, bool on) override;
  Status setSampleInterval(Sensor sensor, uint32_t interval, uint32_t batch) override;
  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override;
  Status writeRegisters(uint16_t reg, spu::Bytes data) override;
  std::span<const uint8_t> registerDumpList() override;
  Status currentPowerMode(spu::Reply& reply) override;
  void printStatus(Sensor sensor, spu::Reply& stream) override;
  std::span<const SensorTableEntry> rates() override;
  Status setRange(Sensor sensor, uint32_t range) override;
  uint32_t range(Sensor sensor) override;
  std::span<const SensorTableEntry> ranges(Sensor sensor) override;
  Status setFilter(uint32_t hertz) override;
  uint32_t filter() override { return filter_; }
  std::span<const SensorTableEntry> filters() override;
  Status driverGetProperty(uint32_t key, spu::Reply& reply) override;
  Status driverSetProperty(uint32_t key, spu::Bytes data, spu::Context context) override;

 private:
  struct Request {
    uint32_t interval = 0;
    uint32_t batch = 0;
  };
  /// A clock trim: the frame step is u × w / rate µs, nominally 1,000,000 / rate.
  struct Trims {
    uint32_t kind = 0;
    uint32_t u_both = 5000, u_accel = 5000, v = 0, w = 200;
  };

  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;

  Status Write(uint8_t reg, uint8_t value);
  Status Read(uint8_t reg, uint8_t& value);
  Status Initialise();
  void InstallProgram();
  void OnCapture();
  void Drain();
  void HandleFrame(std::span<const std::byte> frame, base::Micros time);
  Status ApplyPowerMask(uint8_t mask);
  Status ApplyInterval();
  Status ApplyDecimation(uint32_t interval, bool interval_changed, bool& ratio_changed);
  Status ApplyWatermark(uint32_t interval, uint32_t batch);
  base::Ticks StepFor(uint32_t interval) const;
  bool Enabled(Sensor sensor) const { return (power_mask_ & (1u << sensor)) != 0; }
  AccelGyroSensor& ServiceOf(Sensor sensor) const;
  uint32_t TrimU() const { return power_mask_ == 1 ? trims_.u_accel : trims_.u_both; }
  Status SetTrims(spu::Bytes data);
  Status ClientTest(spu::Bytes data);
  void RegisterCounters();
  bool IsBmi282() const { return device_id_ == spu::imu::kBmi282; }

  Accel& accel_;
  Gyro& gyro_;
  std::array<KQSMBDevice::Target, 2> targets_{};
  KQSMBDevice device_;
  std::array<Request, 2> requests_{};
  std::array<uint32_t, 2> ratios_{1, 1};
  uint32_t interval_ = 0;
  uint32_t batch_ = 0;
  Trims trims_{};
  uint8_t power_mask_ = 0;
  uint8_t sent_mask_ = 0;
  bool program_installed_ = false;
  uint8_t device_id_ = 0;
  uint8_t revision_ = 0;
  uint8_t gyro_bits_ = spu::imu::kGyroConfiguration;
  uint8_t filter_register_ = 3;
  uint8_t rate_register_ = 0;
  uint8_t decimation_register_ = 0;
  uint32_t watermark_ = 4;
  uint32_t expected_code_ = 0;
  uint8_t selection_ = 0x20;
  uint32_t filter_ = 0;
  uint32_t accel_range_ = 8;
  uint32_t gyro_range_ = 2000;
  SensorTable accel_ranges_{};
  base::Ticks step_{};
  int32_t temperature_ = 0x7FFFFFFF;
  uint64_t mismatched_rate_ = 0;
  uint64_t invalid_ = 0;
  std::array<spu::bus::TransferOp, 2> program_{};
  RunLoopEventSource drain_;
};
