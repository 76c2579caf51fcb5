// The AD5842's older two-channel table model of its position sensor. Each channel (W, E) has a
// fifth-order polynomial from counts to µm and a gain polynomial over µm, both sampled once into
// tables at calibration; an estimate corrects each channel's reading for offset, coil fields and
// temperature, looks it up, corrects for the gain, looks it up again, and averages the channels.
// Counts are sensor counts, temperatures Q8 °C where said, positions µm.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ad584x {

/// One channel's coefficients as the calibration record carries them (20 i16).
struct sAD5842TableChannel {
  int16_t c[6];  ///< P(x) = c5 x^5 + c4 x^4 + c3 2^-32 x^3 + c2 2^-24 x^2 + c1 2^-14 x + c0 2^-6.
  int16_t g[5];  ///< G(y) = g5 y^5 + g4 y^4 + g3 2^-30 y^3 + g2 2^-22 y^2 + g1 2^-10 y (g[0] = g1).
  int16_t offsetConstant;  ///< tau = -offsetConstant / 256.
  int16_t fixedTerm;
  int16_t referenceTemp;  ///< Q8 °C.
  int16_t linear;         ///< Linear temperature coefficient, / 256.
  int16_t quadratic;      ///< Quadratic temperature coefficient, x 2^-12.
  int16_t gain;
  int16_t temperatureGain;               ///< x 2^-20.
  int16_t selfCouplingP, selfCouplingN;  ///< Coil field per drive count above and below, x 2^-15.
};
static_assert(sizeof(sAD5842TableChannel) == 40);

struct TablePoint {
  float x, y;
};

/// a lookup of v in a table sampled at rising x: linear between the neighbouring points,
/// extrapolated from the first or the last segment.
float TableLookup(std::span<const TablePoint> table, float v);

class CAd5842TableModel {
 public:
  static constexpr size_t kPositionPoints = 411;  ///< x = -2048, -2038, .., 2052.
  static constexpr size_t kGainPoints = 28;       ///< y = -100, -80, .., 440.

  /// Samples both channels' polynomials.
  void Build(const sAD5842TableChannel& w, const sAD5842TableChannel& e);

  /// The corrected channel reading x for a raw value (counts), less the coil terms (counts), at
  /// temperature T (Q8 °C), with the channel's learnt offset.
  float Corrected(size_t channel, float raw, float coil, int32_t temperatureQ8) const;
  /// The channel's position (µm) for a corrected reading at temperature T (Q8 °C).
  float Position(size_t channel, float corrected, int32_t temperatureQ8) const;

  void SetChannelOffset(size_t channel, float counts) { offset_[channel] = counts; }
  float channelOffset(size_t channel) const { return offset_[channel]; }
  /// Replaces the linear temperature coefficients (recalibrated).
  void SetBeta(int16_t w, int16_t e);
  bool betaRecalibrated() const { return betaRecalibrated_; }
  const sAD5842TableChannel& channel(size_t i) const { return channels_[i]; }

 private:
  std::array<sAD5842TableChannel, 2> channels_{};
  std::array<std::array<TablePoint, kPositionPoints>, 2> position_{};
  std::array<std::array<TablePoint, kGainPoints>, 2> gain_{};
  std::array<float, 2> offset_{};
  bool betaRecalibrated_ = false;
};

}  // namespace ad584x
