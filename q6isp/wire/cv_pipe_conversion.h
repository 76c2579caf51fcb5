// How the computer-vision pipe is programmed to turn a YCbCr image (a luma plane and an interleaved
// CbCr plane at half height) into a scaled 4-channel 8-bit image, A = 255, R, G, B, for the neural
// engine's inputs: the register words of the first pipe (bank-relative) and the fields of the
// pipe's configuration record that fill them, its three DMA slots and the colour conversion.
//
// Output pixel i of a row samples the source at phase / 8 + i · step / 16,384 source pixels
// (bilinear, edges clamped); chroma has its own grid, steps and phases. With Y, Cb, Cr as 8-bit
// values (the high byte of 16-bit samples), R, G, B = round(c0·Y + c1·(Cb − 128) + c2·(Cr − 128))
// clamped to 0-255, c the row of the 3.12 coefficient matrix.
#pragma once

#include <cstdint>

namespace q6isp::wire::cv_pipe_conversion {

/// Bits 4-6 of register 0x2C000 (record + 8): the pipe converts colour.
inline constexpr uint32_t kMode = 1;

/// DMA slots of the operation (its DMAs 254, 255 and 256).
inline constexpr uint16_t kLumaSlot = 0, kChromaSlot = 1, kOutputSlot = 2;
/// DMA formats: 8-bit samples, 16-bit samples with the value in the high byte, output bytes.
inline constexpr uint16_t kFormat8Bit = 20, kFormat16Bit = 21, kFormatOutputBytes = 8;

// Register words; each carries a luma value in bits 0-15 and the chroma value in bits 16-31.
inline constexpr uint32_t kInputSize = 0x2C004;  ///< Width bits 0-13 (even), height 16-28.
inline constexpr uint32_t kStepX = 0x2C048;      ///< 2.14 source pixels an output pixel.
inline constexpr uint32_t kStepY = 0x2C04C;
inline constexpr uint32_t kPhaseX = 0x2C050;  ///< Eighths of a source pixel.
inline constexpr uint32_t kPhaseY = 0x2C054;
/// Nine words, the 3.12 coefficients (16-bit two's complement) of R, G, B rows over Y, Cb, Cr.
inline constexpr uint32_t kCoefficients = 0x2C074;
inline constexpr uint32_t kOutputSize = 0x2C0E0;  ///< Width bits 0-11, height 16-28.

// Where the configuration record keeps them: `window[k]` is record + 20 + 2k.
inline constexpr unsigned kWindowLumaStepX = 0, kWindowLumaStepY = 1, kWindowChromaStepX = 2,
                          kWindowChromaStepY = 3, kWindowLumaPhaseX = 4, kWindowLumaPhaseY = 5,
                          kWindowChromaPhaseX = 6, kWindowChromaPhaseY = 7;
/// `outputWindow[0]` and `[1]` are the output width and height.

/// Full-range conversion (the JPEG one): rows R, G, B over Y, Cb, Cr, in 3.12.
inline constexpr int16_t kBt601FullRange[9] = {
    4096, 0,     5743,   // R = Y + 1.402 Cr
    4096, -1409, -2925,  // G = Y - 0.344 Cb - 0.714 Cr
    4096, 7258,  0,      // B = Y + 1.772 Cb
};

}  // namespace q6isp::wire::cv_pipe_conversion
