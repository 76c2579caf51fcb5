// The accelerometer and gyroscope services. Both sit on one combined chip, whose driver they
// forward every device operation to; they start only when the driver found its chip.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/sensor/SensorController.h"
#include "zizov/SPU/sensor/VelmoAxisSensor.h"

/// What a combined accelerometer and gyroscope driver does for its two services.
class AccelGyroDriver {
 public:
  enum Sensor : uint32_t { kAccel = 0, kGyro = 1 };
  using Status = spu::Status;

  virtual int32_t rawToUnits(Sensor sensor, int32_t raw) = 0;
  virtual Status setPower(Sensor sensor, bool on) = 0;
  virtual Status setSampleInterval(Sensor sensor, uint32_t interval, uint32_t batch) = 0;
  virtual Status readRegisters(uint16_t reg, spu::MutableBytes buffer) = 0;
  virtual Status writeRegisters(uint16_t reg, spu::Bytes data) = 0;
  virtual std::span<const uint8_t> registerDumpList() = 0;
  virtual Status currentPowerMode(spu::Reply& reply) = 0;
  virtual void printStatus(Sensor sensor, spu::Reply& stream) = 0;
  virtual std::span<const SensorTableEntry> rates() = 0;
  /// g for the accelerometer, °/s for the gyroscope.
  virtual Status setRange(Sensor sensor, uint32_t range) = 0;
  virtual uint32_t range(Sensor sensor) = 0;
  virtual std::span<const SensorTableEntry> ranges(Sensor sensor) = 0;
  virtual Status setFilter(uint32_t hertz) = 0;
  virtual uint32_t filter() = 0;
  virtual std::span<const SensorTableEntry> filters() = 0;
  /// Answered before the services' own; kUnsupported passes them on.
  virtual Status driverGetProperty(uint32_t key, spu::Reply& reply) = 0;
  virtual Status driverSetProperty(uint32_t key, spu::Bytes data, spu::Context context) = 0;

 protected:
  ~AccelGyroDriver() = default;
};

/// The layer that forwards a sensor's device operations to the driver.
class AccelGyroSensor : public VelmoAxisSensor {
 public:
  void linkDriver(AccelGyroDriver& driver) { driver_ = &driver; }
  bool hasDriver() const { return driver_ != nullptr; }
  void setReferenceRange(uint32_t range) { reference_range_ = range; }

  int32_t rawToUnits(int32_t raw) override { return driver_->rawToUnits(sensor_, raw); }
  Status setPower(bool on) override { return driver_->setPower(sensor_, on); }
  Status setSampleInterval(uint32_t interval, uint32_t batch) override {
    return driver_->setSampleInterval(sensor_, interval, batch);
  }
  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override {
    return driver_->readRegisters(reg, buffer);
  }
  Status writeRegisters(uint16_t reg, Bytes data) override {
    return driver_->writeRegisters(reg, data);
  }
  std::span<const uint8_t> registerDumpList() override { return driver_->registerDumpList(); }
  Status currentPowerMode(Reply& reply) override { return driver_->currentPowerMode(reply); }
  void printStatus(uint32_t kind, spu::Reply& stream) override;
  Status currentInterval(uint32_t& interval) override {
    interval = PellumSensor::currentInterval();
    return spu::kOk;
  }
  using PellumSensor::currentInterval;

 protected:
  constexpr AccelGyroSensor(AccelGyroDriver::Sensor sensor, uint32_t settle_time, int32_t diagonal,
                            uint32_t reference_range)
      : VelmoAxisSensor(settle_time, diagonal), sensor_(sensor), reference_range_(reference_range) {
    // Samples flow without the host having to ask for them.
    setAccept(1);
  }
  ~AccelGyroSensor() = default;

  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  AccelGyroDriver& driver() const { return *driver_; }
  /// The calibrated value of the matrix's output, at the current range.
  int32_t ScaleToRange(int64_t value, uint32_t range) const;

 private:
  AccelGyroDriver* driver_ = nullptr;
  AccelGyroDriver::Sensor sensor_;
  uint32_t reference_range_;
};

class Accel final : public AccelGyroSensor {
 public:
  static constexpr size_t kFastPathClients = 16;
  static constexpr uint32_t kReferenceRange = 8;  ///< g.

  Accel();

  /// Raw counts from the chip.
  void sample(const std::array<int16_t, 3>& raw, base::Micros time, int32_t temperature);
  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == 0xFF00 && usage == 3;
  }

 private:
  struct Motion {
    uint32_t mode;  ///< 0 off, 1 on.
    int32_t threshold;
    uint32_t duration;  ///< µs.
  };

  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status attachClient(SPUClient& client) override;
  Status detachClient(SPUClient& client) override;
  void WriteFastPath(const std::array<int32_t, 3>& value, base::Micros time, int32_t temperature);
  void DetectMotion(const std::array<int32_t, 3>& value, base::Micros time, int32_t temperature);

  CappedSensorController controller_{*this};
  std::array<SPUClient*, kFastPathClients> fast_path_{};
  uint32_t tuning_a_ = 5000, tuning_b_ = 200;
  uint32_t range_ = kReferenceRange;
  uint8_t hardware_motion_ = 0;
  Motion motion_{};
  base::Micros motion_start_{};
  bool motion_running_ = false;
  uint16_t fast_sequence_ = 0;
};

class Gyro final : public AccelGyroSensor {
 public:
  static constexpr uint32_t kReferenceRange = 2000;  ///< °/s.
  using ActivityCallback = void (*)(void* refcon, bool active);

  Gyro();

  /// Raw counts from the chip.
  void sample(const std::array<int16_t, 3>& raw, base::Micros time, int32_t temperature);
  /// Bit 1 follows the gyroscope's power when the driver reports activity.
  void setActivity(uint32_t bit, bool on);
  void setActivityCallback(ActivityCallback callback, void* refcon) {
    activity_callback_ = callback;
    activity_refcon_ = refcon;
  }
  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == 0xFF00 && usage == 9;
  }

 private:
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;

  SensorController controller_{*this};
  uint32_t range_ = kReferenceRange;
  uint32_t activity_ = 0;
  ActivityCallback activity_callback_ = nullptr;
  void* activity_refcon_ = nullptr;
};

namespace spu::sensors {
Accel& AccelService();
Gyro& GyroService();
}  // namespace spu::sensors
