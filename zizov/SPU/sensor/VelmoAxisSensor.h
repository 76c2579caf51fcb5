// The layer of three-axis sensors: the axis matrix, the host's calibration, per-stream sample
// statistics, the test signal of mode 7 and the emission of axis sample reports.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/sensor/PellumSensor.h"

/// Maps the chip's axes on the handset's, in integers: out = m · (in − offsets) when mode is 2.
struct AxisMatrix {
  static constexpr int32_t kApply = 2;

  std::array<int32_t, 9> m;  ///< Row-major.
  std::array<int32_t, 3> offsets;
  int32_t mode;

  static constexpr AxisMatrix Diagonal(int32_t d) {
    return {.m = {d, 0, 0, 0, d, 0, 0, 0, d}, .offsets = {}, .mode = kApply};
  }
  /// 32-bit products, as the chip's integer data allow.
  std::array<int32_t, 3> Apply(const std::array<int32_t, 3>& in) const;
};
static_assert(sizeof(AxisMatrix) == 52);

/// The payload of reports 193, 194, 195 and 211.
struct AxisSample {
  base::Le<uint16_t> sequence;
  base::Le<uint32_t> index;  ///< 0 a sample, 1 an event.
  base::Le<int32_t> x, y, z;
  base::Le<int32_t> temperature;  ///< 16.16 °C.
};
static_assert(sizeof(AxisSample) == 22);

class VelmoAxisSensor : public PellumSensor {
 public:
  struct Statistics {
    uint32_t samples;
    std::array<int32_t, 2> x, y, z;  ///< Minimum, maximum.
    std::array<uint32_t, 2> interval;
    std::array<uint32_t, 2> latency;
    uint32_t events;
  };
  static_assert(sizeof(Statistics) == 48);

  AxisMatrix& axisMatrix() { return matrix_; }

 protected:
  constexpr VelmoAxisSensor(uint32_t settle_time, int32_t diagonal)
      : PellumSensor(settle_time), matrix_(AxisMatrix::Diagonal(diagonal)) {}
  ~VelmoAxisSensor() = default;

  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status setTestMode(uint32_t old_mode, uint32_t new_mode, Bytes data) override;
  /// A non-zero calibration word from the host; the default takes none.
  virtual Status calibrationHook(uint32_t) { return spu::kOk; }
  virtual uint32_t calibrationWord() const { return 0; }

  void emitAxisSample(uint16_t type, base::Micros time, int32_t temperature,
                      std::array<int32_t, 3> value, uint32_t index, spu::Bytes attachment = {});

 private:
  /// One of the test signal's modifications: value ∘ noise.
  struct Modification {
    uint32_t enabled;
    uint32_t operation;  ///< 0 the noise, 1 added, 2 multiplied, else none.
    float offset;
    int32_t range;
  };

  Status SetCalibration(Bytes data);
  int32_t Modify(const Modification& modification, int32_t value);
  void UpdateStatistics(base::Micros time, const std::array<int32_t, 3>& value, uint32_t index);

  AxisMatrix matrix_;
  int32_t calibration_kind_ = -1;
  std::array<Modification, 4> modifications_{};  ///< x, y, z, time.
  uint32_t generator_ = 0;
  uint8_t statistics_on_ = 0;
  Statistics statistics_{};
  base::Micros last_time_{};
  base::Micros stats_last_{};
  uint16_t sequence_ = 0;
};
