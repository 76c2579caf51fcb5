// The pressure service. A chip driver derives from it, supplies the hooks of the class's
// properties, and hands each sample, already in output units, to `emitSample`, which sends report
// 196: the stream's sequence number, pressure in 16.16 kPa and temperature in 16.16 °C.
#pragma once

#include <cstdint>

#include "zizov/SPU/sensor/PellumSensor.h"
#include "zizov/SPU/sensor/SensorController.h"

class Pressure : public PellumSensor {
 public:
  /// The output modes: the chip's raw values; compensated on the trims as the chip has them, or on
  /// the copy that the service keeps (the base's raw and calibrated modes).
  static constexpr uint32_t kChipValues = 0, kDeviceTrims = kRaw, kStoredTrims = kCalibrated;
  static constexpr uint16_t kReportType = 196;

  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == 0x20 && usage == 0x31;
  }

 protected:
  explicit Pressure(uint32_t settle_time) : PellumSensor(settle_time) {}
  ~Pressure() = default;

  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;

  // The driver's hooks; none is there unless it supplies it.
  virtual Status setFilter(uint32_t) { return spu::kUnsupported; }
  /// Key 11's record, as the host sent it.
  virtual Status setCalibration(Bytes) { return spu::kUnsupported; }
  /// Keys 209 and 210.
  virtual Status setDriverValue(uint32_t /*key*/, uint32_t) { return spu::kUnsupported; }
  /// After key 13 has changed the output mode.
  virtual void outputModeChanged() {}

  void emitSample(base::Micros time, int32_t pressure, int32_t temperature);

 private:
  SensorController controller_{*this};
  uint16_t sequence_ = 0;
};
