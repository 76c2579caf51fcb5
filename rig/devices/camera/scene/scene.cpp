/*
 * Turns an exposure and a light's ratios into clipped 8-bit pixel means, and computes the white
 * points, gains, lux and colour temperatures that belong to them. Levels start in Unclipped;
 * flicker multiplies them before the clip. Bin maps a pixel to chroma bins by logarithms, a
 * rotation and a scaling, and GainsOf walks the same steps backwards. The temperature functions
 * interpolate in tables, in either direction for the default one.
 */
#include "rig/devices/camera/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rig::camera::scene {

namespace {

constexpr double kClip = 255.0;
/// What the exposure engine's default calibration makes of a brightness: lux per (clock x
/// brightness / EIT).
constexpr double kLuxPerBrightness = 0.15104;

/// The default x-to-CCT table of the white-balance engine: x and y in 1/256 bins, kelvin.
struct CctEntry {
  double x, y, kelvin;
};
using CctTable = std::array<CctEntry, 8>;
// Both searches rely on the order: x strictly falls while kelvin strictly rises.
constexpr CctTable kCctTable{{{5809, 4795, 2500},
                              {5386, 4795, 2762},
                              {4808, 4803, 3192},
                              {4255, 4808, 3721},
                              {3768, 4808, 4327},
                              {3364, 4803, 4997},
                              {3028, 4800, 5724},
                              {2757, 4797, 6500}}};
/// The built-in slave configuration's table.
constexpr CctTable kSlaveCctTable{{{5724, 4833, 2500},
                                   {5322, 4833, 2762},
                                   {4772, 4841, 3192},
                                   {4247, 4846, 3721},
                                   {3786, 4846, 4327},
                                   {3405, 4841, 4997},
                                   {3090, 4838, 5724},
                                   {2834, 4833, 6500}}};

/// The temperature of x (bins) by `table`: its ends beyond them, else linear in 1/T between the
/// entries around x.
double CctOf(double x, const CctTable& table) {
  const double X = x * 256;
  if (X >= table.front().x) return table.front().kelvin;
  if (X <= table.back().x) return table.back().kelvin;
  // The two end checks guarantee that this search stops inside the table. For x = 20 in the
  // default table, X = 5120 lies between 5386 and 4808, t = 266 / 578 = 0.46, and the result is
  // about 2,945 K.
  size_t i = 1;
  while (table[i].x > X) ++i;
  const CctEntry& a = table[i - 1];
  const CctEntry& b = table[i];
  const double t = (X - a.x) / (b.x - a.x);
  return 1e6 / (1e6 / a.kelvin + (1e6 / b.kelvin - 1e6 / a.kelvin) * t);
}

Rgb Clipped(Rgb pixel) {
  return {std::min(pixel.r, kClip), std::min(pixel.g, kClip), std::min(pixel.b, kClip)};
}

double Luma(Rgb pixel, const ChromaConfig& config) {
  const auto& w = config.lumaWeights;
  return (w[0] * pixel.r + w[1] * pixel.g + w[2] * pixel.b) / (w[0] + w[1] + w[2]);
}

/// The histogram's scale factor: 256 when the range word exceeds 256.
double RangeFactor(const ChromaConfig& config) { return config.range > 256 ? 256.0 : 1.0; }

}  // namespace

Rgb Scene::Unclipped(double eit, Ratios ratios) const {
  const double green = eit / divisor_;
  return {ratios.red * green, green, ratios.blue * green};
}

Rgb Scene::Pixel(double eit, Ratios ratios) const { return Clipped(Unclipped(eit, ratios)); }

double Scene::FlickerFactor(double integration, const Readout& readout, uint32_t frame,
                            uint32_t row) const {
  if (flicker_.depth == 0 || flicker_.frequencyHz == 0) return 1.0;
  const double end = frame * readout.frameSeconds + row * readout.lineSeconds;
  const double omega = 2 * std::numbers::pi * flicker_.frequencyHz;
  // The mean below would divide by zero here; its limit is the light's value at the row's end.
  if (integration <= 0) return 1.0 + flicker_.depth * std::sin(omega * end);
  // The mean of sin over [end - integration, end].
  const double mean =
      (std::cos(omega * (end - integration)) - std::cos(omega * end)) / (omega * integration);
  // Over whole flicker periods the mean vanishes: 10 ms under a 100 Hz light gives a factor of 1,
  // whatever the row.
  return 1.0 + flicker_.depth * mean;
}

Rgb Scene::Row(double eit, Ratios ratios, double integration, const Readout& readout,
               uint32_t frame, uint32_t row) const {
  const double factor = FlickerFactor(integration, readout, frame, row);
  const Rgb steady = Unclipped(eit, ratios);
  // The clip comes last: a steady level of 300 with a factor of 0.8 reads 240, where clipping
  // first would give 204.
  return Clipped({steady.r * factor, steady.g * factor, steady.b * factor});
}

double Scene::Infrared(double exposureUs) const {
  return std::min(exposureUs / infrared_divisor_, kClip);
}

double Scene::Lux(double clockHz, double green, double eit) {
  // With an unclipped green of eit / K the exposure cancels, leaving kLuxPerBrightness x clockHz x
  // 4 / K. A clipped green gives a lower figure.
  return eit > 0 ? kLuxPerBrightness * clockHz * 4 * green / eit : 0;
}

Gains Scene::TruthGains(Ratios ratios) {
  // Both ratios must be above 0. A red ratio of 0.5 gives a red gain of 8192.
  return {static_cast<uint32_t>(std::lround(4096 / ratios.red)), 4096,
          static_cast<uint32_t>(std::lround(4096 / ratios.blue))};
}

WhitePoint Scene::Bin(Rgb pixel, const ChromaConfig& config) {
  const double luma = std::min(Luma(pixel, config), kClip);
  // 32 steps an octave, so a channel at twice the luma gives 32. Red and blue must be above 0 for
  // the logarithms to be finite. A grey pixel has dR = dB = 0 and lands on the offsets alone: with
  // kC0, x = 117 / 4 - 16 = 13.25.
  const double dR = 32 * std::log2(pixel.r / luma);
  const double dB = 32 * std::log2(pixel.b / luma);
  const double c1 = (dR * config.cosine - dB * config.sine) / 4096;
  const double c2 = (dB * config.cosine + dR * config.sine) / 4096;
  const double f = RangeFactor(config);
  return {config.scaleX / 65536.0 * (f * c1 + config.offsetX) - 16,
          config.scaleY / 65536.0 * (f * c2 + config.offsetY) - 16};
}

WhitePoint Scene::LightWhitePoint(Ratios ratios, const ChromaConfig& config) {
  // The level of 100 cancels, as Bin takes red and blue relative to luma, provided the luma stays
  // below the clip.
  return Bin({ratios.red * 100, 100, ratios.blue * 100}, config);
}

Rgb Scene::GainsOf(WhitePoint point, const ChromaConfig& config) {
  const double f = RangeFactor(config);
  const double c1 = ((point.x + 16) * 65536.0 / config.scaleX - config.offsetX) / f;
  const double c2 = ((point.y + 16) * 65536.0 / config.scaleY - config.offsetY) / f;
  // The engine's inverse takes the rotation's transpose for its inverse, as the rotation is a
  // unit one in Q12 to within 0.01 %.
  const double dR = (c1 * config.cosine + c2 * config.sine) / 4096;
  const double dB = (c2 * config.cosine - c1 * config.sine) / 4096;
  const double redPerLuma = std::exp2(dR / 32);
  const double bluePerLuma = std::exp2(dB / 32);
  const auto& w = config.lumaWeights;
  // Green follows from the luma's definition: with luma set to 1, the weighted channels must add
  // up to the sum of the weights. Red and blue both at 1 give green 1, hence gains of 4096
  // throughout.
  const double greenPerLuma = (w[0] + w[1] + w[2] - w[0] * redPerLuma - w[2] * bluePerLuma) / w[1];
  return {4096 * greenPerLuma / redPerLuma, 4096, 4096 * greenPerLuma / bluePerLuma};
}

double Scene::Cct(double x) { return CctOf(x, kCctTable); }

double Scene::SlaveCct(double x) { return CctOf(x, kSlaveCctTable); }

WhitePoint Scene::WhitePointOfCct(double kelvin) {
  if (kelvin <= kCctTable.front().kelvin) {
    return {kCctTable.front().x / 256, kCctTable.front().y / 256};
  }
  if (kelvin >= kCctTable.back().kelvin) {
    return {kCctTable.back().x / 256, kCctTable.back().y / 256};
  }
  size_t i = 1;
  while (kCctTable[i].kelvin < kelvin) ++i;
  const CctEntry& a = kCctTable[i - 1];
  const CctEntry& b = kCctTable[i];
  // The same reciprocal interpolation as CctOf, solved for t, so that Cct of the resulting x
  // returns `kelvin`. For 3000 K, t = 0.589 between 2762 and 3192, and x is about 19.71.
  const double t = (1e6 / kelvin - 1e6 / a.kelvin) / (1e6 / b.kelvin - 1e6 / a.kelvin);
  return {(a.x + (b.x - a.x) * t) / 256, (a.y + (b.y - a.y) * t) / 256};
}

}  // namespace rig::camera::scene
