// A grey card in front of the wide camera, lit unevenly: the colour filters answer its light
// R : G : B as the constants give it, brightest at the far corner (x = W', y = H') and falling off
// toward the first sample. For colour c of output sample (x, y) of frame n since stream-on, with
// W' = width - 1, H' = height - 1, T the integration in pixel clocks, a the analogue code and g
// the digital gain in 8.8:
//
//   p = min(max, pedestal + floor(m_c T 65536 g (6 W'H' + x H' + y W') / ((256 - a) 2^37 W'H'))
//                         + ((7x + 13y + n) & 3))
//
// in unsigned 128-bit arithmetic. A line is rendered exactly by stepping the quotient and its
// remainder along the row, two colours interleaved: no division a sample (a frame of 2112 x 1512
// in about 4 ms natively).
#pragma once

#include <cstdint>
#include <span>

#include "rig/devices/camera/sensors/base/pixel_scene.h"

namespace rig::camera {

struct GreyCardConstants {
  /// The colour filters' answer to the card's light.
  uint32_t red, green, blue;
  /// The configuration's pedestal and the largest sample.
  uint32_t pedestal;
  uint32_t max_sample;
  /// The fall-off: the weight of the card's level and of one step along each axis, over W'H'.
  uint32_t level_weight;
  /// The scale of the light: 2^shift in the denominator.
  unsigned shift;
  /// The dither: ((column x + row y + frame) & mask).
  uint32_t dither_column, dither_row, dither_mask;
};

class GreyCard final : public sensors::PixelScene {
 public:
  explicit GreyCard(const GreyCardConstants& constants) : constants_(constants) {}

  /// One sample, straight from the formula: for tests and for a scenario's judge.
  uint16_t Sample(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                  uint32_t x, uint32_t y) const;

  void RenderLine(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                  uint32_t row, std::span<uint16_t> line) const override;

  const GreyCardConstants& constants() const { return constants_; }
  /// The filter weight of output sample (x, y): RGGB from the first sample.
  uint32_t Weight(uint32_t x, uint32_t y) const;

 private:
  const GreyCardConstants& constants_;
};

}  // namespace rig::camera
