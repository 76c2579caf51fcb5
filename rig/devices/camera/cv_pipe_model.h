// What the computer-vision pipe (data source 14, or 15 for the second pipe) makes of a YCbCr
// picture: an ARGB picture, scaled and colour-converted as its registers say.
//
// Registers (the second pipe's lie 0xC490 above), as the operation's configuration record fills
// them:
//  - 0x2C004: source width (bits 0-13) and height (16-28), record +4 and +6;
//  - 0x2C048, 0x2C04C: the start phases in eighths of a source pixel, horizontal in the low half
//    and vertical in the high half, of luma and of chroma (record +20 to +26);
//  - 0x2C050, 0x2C054: the steps in source pixels an output pixel, 2.14 fixed point, the same way
//    (record +28 to +34);
//  - 0x2C074 to 0x2C094: nine signed 3.12 coefficients, rows R, G, B by columns Y, Cb, Cr
//    (record +104 to +120);
//  - 0x2C0E0: output width (bits 0-11) and height (16-28), record +136 and +138.
// DMAs in slot order: the luma plane, the interleaved CbCr plane (format 20: 8-bit samples, 21:
// 16-bit samples of which the high byte counts), the ARGB output at its own stride.
//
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

/// DMA format codes of the source planes.
inline constexpr uint32_t kCvPipe8Bit = 20, kCvPipe16Bit = 21;

/// Writes the ARGB picture. `luma` and `chroma` hold samples of `sampleBytes` (1, or 2 of which
/// the high byte counts); `chroma` holds Cb, Cr pairs. `output` is a picture of bytes, 4 a pixel.
void CvPipeConvert(const CvPipeSettings& settings, const Picture& luma, const Picture& chroma,
                   unsigned sampleBytes, const Picture& output);

}  // namespace rig::camera
