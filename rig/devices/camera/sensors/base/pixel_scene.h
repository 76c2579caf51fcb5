// A scene that answers sample by sample from what the chip latched for a frame: the integration
// in pixel clocks, the analogue code and the digital gain as the registers held them, and how many
// frames the stream has given before. A chip model with a pixel scene renders it in place of its
// uniform light; test patterns still win. Samples are in output coordinates, colour RGGB from the
// first output sample, as a driver reports the pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rig::camera::sensors {

/// The exposure of one frame, in the chip's own units.
struct FrameExposure {
  uint64_t frame;               ///< Since stream-on, 0 first.
  uint64_t integration_clocks;  ///< Coarse lines x line length.
  uint32_t analogue_code;
  uint32_t digital_gain;  ///< 8.8: 0x100 = 1.0.
};

class PixelScene {
 public:
  /// Line `row` of a frame of `width` x `height` samples into `line` (`width` samples).
  virtual void RenderLine(const FrameExposure& exposure, uint32_t width, uint32_t height,
                          uint32_t row, std::span<uint16_t> line) const = 0;
  /// The whole frame: `height` lines of `width` samples, each `stride` samples after the one
  /// before, in `samples`, which holds them.
  virtual void RenderFrame(const FrameExposure& exposure, uint32_t width, uint32_t height,
                           std::span<uint16_t> samples, size_t stride) const {
    for (uint32_t row = 0; row < height; ++row) {
      RenderLine(exposure, width, height, row, samples.subspan(row * stride, width));
    }
  }

 protected:
  ~PixelScene() = default;
};

}  // namespace rig::camera::sensors
