// The pile-up correction of the proximity sensor's return signal: at high rates its detectors miss
// photons, and the table says which share z of them, from the total rate per SPAD. The table is
// fitted from the module's calibration, or stays the default one of the sensor family.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace proximity {

/// The six fit parameters of the derived calibration, with its effective SPAD count.
struct PileupFit {
  uint8_t kind;
  std::array<float, 6> parameter;  ///< P56, P60, P64, P68, P72, P76
  float effective_spads;
};

/// The corrected signal and rate of one scan, with the share that was missed.
struct PileupCorrection {
  float signal;
  float rate;
  float missed;  ///< z
};

class PileupTable {
 public:
  static constexpr std::size_t kPoints = 10;
  /// Of the corrected rate.
  static constexpr float kRateScale = 42'000;

  PileupTable() { Reset(); }

  void Reset();
  /// Replaces the table by the fit of `fit` where one is usable; else the default table.
  void Fit(const PileupFit& fit);

  /// z for a total rate per SPAD.
  float Missed(float rate) const;
  PileupCorrection Correct(float signal, float rate) const;

  const std::array<float, kPoints>& breakpoints() const { return breakpoints_; }
  const std::array<float, kPoints>& values() const { return values_; }
  /// ns: of the last rate fit; 0 until one ran.
  float pulse_width() const { return pulse_width_ns_; }

 private:
  bool FitLine(const std::array<float, 6>& p);
  bool FitRate(const std::array<float, 6>& p, float effective_spads);

  std::array<float, kPoints> breakpoints_{};
  std::array<float, kPoints> values_{};
  float pulse_width_ns_ = 0;
};

}  // namespace proximity
