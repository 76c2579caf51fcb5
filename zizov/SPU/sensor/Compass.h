// The magnetometer service. A chip driver derives from it and hands each sample, in 16.16 µT, to
// `sample`, which takes off the host's offsets, maps the chip's axes, applies the host's soft-iron
// matrix and the driver's own transform, and emits the axis report.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/sensor/SensorController.h"
#include "zizov/SPU/sensor/VelmoAxisSensor.h"
#include "zizov/wire/compass.h"

class Compass : public VelmoAxisSensor {
 public:
  using Vector = std::array<int32_t, 3>;
  /// Row-major, 16.16.
  using Matrix = std::array<int32_t, 9>;
  /// How the host's matrix is applied.
  static constexpr uint32_t kColumnMajor = 1, kRowMajor = 2;

  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == 0xFF00 && usage == 0x0A;
  }
  /// The host has installed a matrix that the sample path applies (mode 1 or 2): it stands in for
  /// the driver's own cross-axis correction. A matrix of another mode is passed over.
  bool hostMatrixInForce() const {
    return host_matrix_present_ && (host_mode_ == kColumnMajor || host_mode_ == kRowMajor);
  }
  const Vector& offsets() const { return offsets_; }
  /// Fills the compass's part of a raw record: the host matrix's mode, the offsets and the replies
  /// of keys 24, 26 and 29 (zeros while the service is locked).
  void DescribeTo(spu::compass::RawRecord& record);

 protected:
  Compass();
  ~Compass() = default;

  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;

  /// The driver's last stage; the identity unless it overrides it.
  virtual Vector transformSample(const Vector& value) { return value; }
  void sample(Vector value, base::Micros time, int32_t temperature, Bytes attachment = {});

 private:
  Vector ApplyHostMatrix(const Vector& value) const;

  SensorController controller_{*this};
  Matrix host_matrix_{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
  bool host_matrix_present_ = false;
  uint32_t host_mode_ = kRowMajor;
  Vector offsets_{};
};
