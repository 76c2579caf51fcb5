// What the computer-vision pipe (data source 14, or 15 for the second pipe) makes of a YCbCr
// picture in its colour-conversion mode: an ARGB picture, scaled and colour-converted as its
// registers say (q6isp/wire/cv_pipe_conversion.h lays them out; the second pipe's lie 0xC490
// above). In any other mode the pipe leaves memory alone.
//
// The source is an even number of samples wide (the run fails otherwise) and each plane's DMA holds
// at least what the registers make the pipe read, the output's what it writes.
// DMAs in slot order: the luma plane, the interleaved CbCr plane (format 20: 8-bit samples, 21:
// 16-bit samples of which the high byte counts), the ARGB output (format 8) at its own stride.
// Output pixel (i, j) samples luma at (phaseX / 8 + i * stepX / 16,384, phaseY / 8 + j * stepY /
// 16,384) and chroma at its own phases and steps on the chroma grid (half the width and height,
// rounded up in height), bilinear between the four nearest samples with the edges clamped. R, G, B
// = the coefficients times (Y, Cb - 128, Cr - 128), rounded half up once and clamped to 0-255; A is
// 255. Everything is exact integer arithmetic: an output depends on nothing but its inputs.
#pragma once

#include <array>
#include <cstdint>

#include "rig/board/storage.h"
#include "rig/devices/camera/offline_dma.h"

namespace rig::camera {

struct CvPipeSettings {
  struct Sampling {
    uint32_t phaseX, phaseY;  ///< Eighths of a source pixel.
    uint32_t stepX, stepY;    ///< 2.14.
  };
  bool converts;  ///< The colour-conversion mode.
  uint32_t sourceWidth, sourceHeight;
  Sampling luma, chroma;
  std::array<int16_t, 9> coefficients;  ///< 3.12, row-major: R, G, B by Y, Cb, Cr.
  uint32_t outputWidth, outputHeight;

  /// As pipe `pipe` (0, 1) of `bank` holds them.
  static CvPipeSettings FromBank(const Storage& bank, unsigned pipe);
};

/// The pipe's DMAs, in slot order.
struct CvPipeDmas {
  uint32_t luma, chroma, output;
};
inline constexpr CvPipeDmas kCvPipeDmas[2] = {{254, 255, 256}, {257, 258, 259}};

/// Writes the ARGB picture. `luma` and `chroma` hold samples of `sampleBytes` (1, or 2 of which
/// the high byte counts); `chroma` holds Cb, Cr pairs. `output` is a picture of bytes, 4 a pixel.
void CvPipeConvert(const CvPipeSettings& settings, const Picture& luma, const Picture& chroma,
                   unsigned sampleBytes, const Picture& output);

}  // namespace rig::camera
