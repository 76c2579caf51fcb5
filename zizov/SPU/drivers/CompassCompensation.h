// What both magnetometer drivers do to a field reading: the chip's cross-axis trims, the charger's
// field, the host's second-order term and temperature terms, and the fixed-point transform that
// runs last; with the properties through which the host sets them.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/sensor/Compass.h"
#include "zizov/SPU/service/bytes.h"
#include "zizov/wire/status.h"

class CompassCompensation {
 public:
  using Status = spu::Status;
  using Vector = std::array<int32_t, 3>;
  using Field = std::array<float, 3>;  ///< µT.

  /// Six signed trim bytes, each worth 0.0005: the inverse of their cross-axis matrix is kept.
  void SetTrims(std::span<const int8_t, 6> trims);
  /// The float stages of a calibrated reading; `host_matrix` skips the trims' inverse.
  Field Compensate(Field value, bool host_matrix, float sensor_temperature) const;
  /// The fixed-point stage, in 16.16.
  Vector Transform(const Vector& value) const;

  void SetScale(float scale) { scale_ = scale; }
  /// µT per count.
  float scale() const { return scale_; }
  /// Whether the key is one of these terms'; Get answers kUnsupported for others.
  bool Handles(uint32_t key) const;
  Status Get(uint32_t key, spu::Reply& reply) const;
  Status Set(uint32_t key, spu::Bytes data);

  /// The raw record of a reading of `scaled` µT: these terms, then the compass's.
  spu::compass::RawRecord RawRecord(const Field& scaled, Compass& compass) const;

  /// The second part has no temperature terms.
  void set_temperature_terms(bool on) { temperature_terms_ = on; }
  uint8_t version() const { return version_; }
  /// Version 1's offset, by the charger's current (the second part's).
  void SetBucketOffset(const Field& offset) { bucket_offset_ = offset; }

 private:
  static constexpr float kReferenceTemperature = 25.0f;
  struct Term {
    uint32_t enable = 0;
    Field coefficients{};
  };
  Status SetTemperatureTerm(spu::Bytes data, Term& term);
  Status GetTemperatureTerm(const Term& term, spu::Reply& reply) const;

  float scale_ = 0.075f;
  std::array<float, 9> inverse_{1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint8_t version_ = 0;
  Field charger_{};  ///< µT per unit of current.
  float current_ = 0;
  Field bucket_offset_{};
  uint8_t second_mode_ = 0;
  Field set_a_{}, set_b_{};
  float scalar_ = 0;
  Term host_term_{};
  float host_temperature_ = 0;
  bool host_temperature_valid_ = false;
  Term sensor_term_{};
  bool temperature_terms_ = true;
  // The fixed-point stage.
  std::array<int32_t, 3> fixed_charger_{};
  std::array<int32_t, 9> fixed_matrix_{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
  bool fixed_charger_on_ = false;
  bool fixed_matrix_on_ = false;
  bool fixed_locked_ = false;
};
