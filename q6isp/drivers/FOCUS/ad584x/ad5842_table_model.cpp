/*
 * Tabulates two channels' position and gain polynomials and turns raw readings into positions by
 * interpolation. Build must run first, since it fills the coefficients that Corrected uses and the
 * tables that Position reads. A reading passes through Corrected, which removes the learnt offset,
 * coil field and temperature drift, and its result goes to Position. Index 0 is the first channel
 * given to Build and index 1 the second.
 */
#include "ad5842_table_model.h"

#include <algorithm>
#include <cmath>

namespace ad584x {
namespace {

double PositionPolynomial(const sAD5842TableChannel& k, double x) {
  return k.c[5] * std::pow(x, 5) + k.c[4] * std::pow(x, 4) + k.c[3] * std::ldexp(x * x * x, -32) +
         k.c[2] * std::ldexp(x * x, -24) + k.c[1] * std::ldexp(x, -14) + std::ldexp(k.c[0], -6);
}

double GainPolynomial(const sAD5842TableChannel& k, double y) {
  return k.g[4] * std::pow(y, 5) + k.g[3] * std::pow(y, 4) + k.g[2] * std::ldexp(y * y * y, -30) +
         k.g[1] * std::ldexp(y * y, -22) + k.g[0] * std::ldexp(y, -10);
}

}  // namespace

float TableLookup(std::span<const TablePoint> table, float v) {
  const size_t n = table.size();
  const float x0 = table.front().x, last = table.back().x;
  // The index is computed rather than searched for, so the points must be evenly spaced and at
  // least two. In the position table v = 0 gives 2048 / 4100 * 410 = 204.8, hence segment 204,
  // from -8 to 2, with weight 0.8.
  const float at = std::floor((v - x0) / (last - x0) * static_cast<float>(n - 1));
  const size_t i = at <= 0.0f                        ? 0
                   : at >= static_cast<float>(n - 2) ? n - 2
                                                     : static_cast<size_t>(at);
  const TablePoint& a = table[i];
  const TablePoint& b = table[i + 1];
  return a.y + (b.y - a.y) * (v - a.x) / (b.x - a.x);
}

void CAd5842TableModel::Build(const sAD5842TableChannel& w, const sAD5842TableChannel& e) {
  channels_ = {w, e};
  for (size_t c = 0; c < 2; ++c) {
    for (size_t i = 0; i < kPositionPoints; ++i) {
      const float x = -2048.0f + 10.0f * static_cast<float>(i);
      position_[c][i] = {x, static_cast<float>(PositionPolynomial(channels_[c], x))};
    }
    for (size_t i = 0; i < kGainPoints; ++i) {
      const float y = -100.0f + 20.0f * static_cast<float>(i);
      gain_[c][i] = {y, static_cast<float>(GainPolynomial(channels_[c], y))};
    }
  }
}

void CAd5842TableModel::SetBeta(int16_t w, int16_t e) {
  // The tables don't depend on the linear coefficient, so no resampling is needed. Build
  // overwrites both values, so call this after it.
  channels_[0].linear = w;
  channels_[1].linear = e;
  betaRecalibrated_ = true;
}

float CAd5842TableModel::Corrected(size_t channel, float raw, float coil,
                                   int32_t temperatureQ8) const {
  const sAD5842TableChannel& k = channels_[channel];
  const float tau = -static_cast<float>(k.offsetConstant) / 256.0f;
  const float dT = static_cast<float>(temperatureQ8 - k.referenceTemp) / 256.0f;
  return (raw - offset_[channel]) - coil - k.fixedTerm * tau - (k.linear / 256.0f) * dT -
         dT * dT * std::ldexp(static_cast<float>(k.quadratic), -12);
}

float CAd5842TableModel::Position(size_t channel, float x, int32_t temperatureQ8) const {
  const sAD5842TableChannel& k = channels_[channel];
  const float tau = -static_cast<float>(k.offsetConstant) / 256.0f;
  const float dT = static_cast<float>(temperatureQ8 - k.referenceTemp) / 256.0f;
  const float y = TableLookup(position_[channel], x);
  // The gain is a function of position, so a first lookup supplies y before the reading can be
  // corrected.
  const float g = TableLookup(gain_[channel], y);
  const float x2 =
      x - g * tau * k.gain - g * dT * std::ldexp(static_cast<float>(k.temperatureGain), -20);
  return TableLookup(position_[channel], x2);
}

}  // namespace ad584x
