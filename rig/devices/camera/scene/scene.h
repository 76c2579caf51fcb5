// The scene in front of the 3A test image's cameras: a grey (or coloured) surface under one light,
// seen by each camera module through its own raw response. A pixel's mean on the 8-bit scale is
// ratio x E / K, E the exposure in effect (EIT, sensor-clock ticks at unity gain), clipped at 255;
// under mains light the level of a row is L0 (1 + d sin 2 pi f t) averaged over its integration,
// t = 0 at the end of row 0 of frame 0 and rows a line time apart. The infrared camera sees a
// level of E in microseconds / its divisor.
//
// Besides the pixels the scene answers its truths in closed form, for the scenarios to judge by:
// tile means, lux, the illuminant's white-balance gains, its white point in the chroma histogram's
// bins and its colour temperature by the default x-to-CCT table.
#pragma once

#include <array>
#include <cstdint>

namespace rig::camera::scene {

/// The response of a module to the light: R/G and B/G of a grey surface.
struct Ratios {
  double red = 1.0;
  double blue = 1.0;
};

/// A pixel triple on the 8-bit scale.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

/// The light's flicker: f is the light's frequency (twice the mains), d its depth; d = 0 is steady.
struct Flicker {
  double frequencyHz = 0;
  double depth = 0;
};

/// How a frame of a sensor is read: the time between row ends, and the frame period.
struct Readout {
  double lineSeconds = 0;
  double frameSeconds = 0;
};

/// The chroma set-up that the statistics and the white-balance engine share: the luma weights,
/// the rotation (Q12), the chroma offsets, the histogram's range word and scales.
struct ChromaConfig {
  std::array<int16_t, 3> lumaWeights;
  int16_t cosine, sine;
  int16_t offsetX, offsetY;
  uint16_t range;
  uint32_t scaleX, scaleY;
};

/// C0, the built-in slave configuration (synthetic).
inline constexpr ChromaConfig kC0{{930, 2759, 407}, 2402, 3318, 117, 66, 256, 16384, 65536};

/// A point in the engine's 32 x 32 chroma bins (the histogram's 64 x 64 bins less 16).
struct WhitePoint {
  double x = 0, y = 0;
};

/// Q12 gains R, G, B.
struct Gains {
  uint32_t r = 0, g = 0, b = 0;
};

class Scene {
 public:
  /// Grey G under the default light: R = G = B = E / 15,000.
  static constexpr double kGreyDivisor = 15000.0;

  void DivisorSet(double k) { divisor_ = k; }
  void LightSet(Ratios ratios) { light_ = ratios; }
  void FlickerSet(Flicker flicker) { flicker_ = flicker; }
  /// The infrared level is E in microseconds / `divisor`.
  void InfraredDivisorSet(double divisor) { infrared_divisor_ = divisor; }

  double divisor() const { return divisor_; }
  Ratios light() const { return light_; }
  Flicker flicker() const { return flicker_; }

  /// The mean of a steadily lit pixel at EIT `eit` for a module whose response to the light is
  /// `ratios` (its own, or the light's by default), before and after the clip at 255.
  Rgb Unclipped(double eit, Ratios ratios) const;
  Rgb Pixel(double eit, Ratios ratios) const;
  Rgb Pixel(double eit) const { return Pixel(eit, light_); }

  /// The mean of row `row` of frame `frame` under the flicker, `integration` seconds long.
  Rgb Row(double eit, Ratios ratios, double integration, const Readout& readout, uint32_t frame,
          uint32_t row) const;
  /// The flicker factor of a row: the mean of 1 + d sin 2 pi f t over its integration.
  double FlickerFactor(double integration, const Readout& readout, uint32_t frame,
                       uint32_t row) const;

  /// The infrared camera's level.
  double Infrared(double exposureUs) const;

  // Truths.

  /// The lux that a tile brightness of 4G (10-bit) means at EIT `eit` on a sensor clocked at
  /// `clockHz`, by the exposure engine's default calibration.
  static double Lux(double clockHz, double green, double eit);
  /// 4096 G/R, 4096 and 4096 G/B of the light as `ratios` show it, rounded.
  static Gains TruthGains(Ratios ratios);
  /// The bin of a pixel of means `pixel`, by the chroma mapping with exact logarithms and luma in
  /// place of green.
  static WhitePoint Bin(Rgb pixel, const ChromaConfig& config = kC0);
  /// The white point of a light, from its ratios.
  static WhitePoint LightWhitePoint(Ratios ratios, const ChromaConfig& config = kC0);
  /// The white-balance engine's closed-form inverse: the Q12 gains whose white point is `point`
  /// (unrounded, R and B; G = 4096).
  static Rgb GainsOf(WhitePoint point, const ChromaConfig& config = kC0);
  /// The colour temperature of x by the default x-to-CCT table, linear in reciprocal temperature.
  static double Cct(double x);
  /// The same by the built-in slave configuration's table, as a slave camera's block reports it.
  static double SlaveCct(double x);
  /// The white point that the default table gives a colour temperature, as manual CCT uses it.
  static WhitePoint WhitePointOfCct(double kelvin);

 private:
  double divisor_ = kGreyDivisor;
  Ratios light_{};
  Flicker flicker_{};
  double infrared_divisor_ = 200.0;
};

}  // namespace rig::camera::scene
