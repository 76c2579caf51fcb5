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
// in about 4 ms natively, 50 ms under the sanitizers).
//
// The frame's number enters only through the dither, whose low bits repeat every mask + 1 frames
// when the mask is 2^k - 1. A stream at a steady exposure thus shows a few frames over and over:
// the card keeps the last frames it rendered, by exposure, size and dither phase, and copies a
// frame it has, so that a camera streaming for minutes of board time costs a copy a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  void RenderFrame(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                   std::span<uint16_t> samples, size_t stride) const override;

  const GreyCardConstants& constants() const { return constants_; }
  /// The filter weight of output sample (x, y): RGGB from the first sample.
  uint32_t Weight(uint32_t x, uint32_t y) const;

 private:
  /// A rendered frame, `width` samples a line, and what it was rendered for: the exposure with
  /// the frame's number cut to the dither's phase.
  struct KeptFrame {
    sensors::FrameExposure exposure{};
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> samples;
  };
  /// One a dither phase of the board's two-bit dither.
  static constexpr size_t kKeptFrames = 4;

  /// What a frame's samples depend on: the exposure, its number as far as the dither sees it.
  sensors::FrameExposure Key(const sensors::FrameExposure& exposure) const;
  /// The kept frame for `key` and the size, rendered now if none is kept.
  const KeptFrame& Kept(const sensors::FrameExposure& key, uint32_t width, uint32_t height) const;

  const GreyCardConstants& constants_;
  // A cache of what the constants give: rendering stays a const act of the scene.
  mutable std::array<KeptFrame, kKeptFrames> kept_;
  mutable size_t next_kept_ = 0;
};

}  // namespace rig::camera
