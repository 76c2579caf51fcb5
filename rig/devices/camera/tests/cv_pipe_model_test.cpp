// The computer-vision pipe's picture, programmed through its registers and DMAs: where each output
// pixel samples (ramps, whose bilinear samples are the ramp at the sampled position), the colour
// matrix against full-range BT.601 worked out in double precision, chroma on its own grid, 16-bit
// samples, the output stride and the second pipe.
#include "rig/devices/camera/cv_pipe_model.h"

#include <cmath>

#include "q6isp/wire/cv_pipe_conversion.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/tests/offline_blocks_fixture.h"

namespace rig::camera::testing_offline {
namespace {

// The three planes start 64 KiB apart, far more than the small pictures here fill, so no plane
// runs into the next.
constexpr uint64_t kLuma = kMemory, kChroma = kMemory + 0x1'0000, kOutput = kMemory + 0x2'0000;
constexpr uint32_t kSecondPipe = 0xC490;
// 1.0 in 3.12 fixed point, which has 12 fractional bits.
constexpr int16_t kOne = 4096;
/// Full-range BT.601 in 3.12, as the camera programs it.
constexpr std::array<int16_t, 9> kBt601 =
    std::to_array(q6isp::wire::cv_pipe_conversion::kBt601FullRange);
/// R, G, B = Y, Cb - 128, Cr - 128.
constexpr std::array<int16_t, 9> kSeparate = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};

// Phases count eighths of a sample and steps count 1/16384 of one, so output pixel i samples at
// phase / 8 + i * step / 16384. A phase of 3 with a step of 24576 gives 0.375, 1.875, 3.375 and so
// on.
struct Sampling {
  uint16_t phaseX, phaseY, stepX, stepY;
};

// A test first calls Source, which fills the planes and remembers their size and sample width,
// then Convert, which programs the pipe from those members and runs it, and then reads pixels back
// with Out. A test that changes mode or outputStride must do so before Convert.
class CvPipeTest : public OfflineBlocksTest {
 protected:
  /// An 8-bit (or 16-bit, value << 8 | low) source of `w` x `h` at line strides of 64 and 128.
  void Source(uint32_t w, uint32_t h, unsigned sampleBytes, auto luma, auto chroma,
              uint8_t low = 0) {
    width = w;
    height = h;
    // Set before the loops, because Sample chooses between one and two bytes by it.
    bytes = sampleBytes;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) Sample(kLuma + y * kLumaStride, x, luma(x, y), low);
    }
    // An odd last luma line still needs chroma, so the line count rounds up: 7 luma lines have 4
    // chroma lines. Each chroma line holds w / 2 interleaved pairs, Cb first.
    for (uint32_t y = 0; y < (h + 1) / 2; ++y) {
      for (uint32_t x = 0; x < w / 2; ++x) {
        const auto [cb, cr] = chroma(x, y);
        Sample(kChroma + y * kChromaStride, 2 * x, cb, low);
        Sample(kChroma + y * kChromaStride, 2 * x + 1, cr, low);
      }
    }
  }
  void Sample(uint64_t line, uint32_t x, uint32_t value, uint8_t low) {
    if (bytes == 1) {
      Bytes(line + x, 1)[0] = std::byte(value);
    } else {
      Put16(line + 2 * x, static_cast<uint16_t>(value << 8 | low));
    }
  }
  /// Programs pipe `pipe` in its colour-conversion mode and runs it.
  void Convert(Sampling luma, Sampling chroma, const std::array<int16_t, 9>& matrix,
               uint32_t outWidth, uint32_t outHeight, unsigned pipe = 0) {
    namespace c = q6isp::wire::cv_pipe_conversion;
    const uint32_t at = pipe == 0 ? 0 : kSecondPipe;
    // One register carries both planes: luma in the low half, chroma in the high half.
    const auto pair = [](uint16_t l, uint16_t ch) { return l | uint32_t{ch} << 16; };
    Set(at + 0x2'C000, mode << 4);
    Set(at + c::kInputSize, width | height << 16);
    Set(at + c::kPhaseX, pair(luma.phaseX, chroma.phaseX));
    Set(at + c::kPhaseY, pair(luma.phaseY, chroma.phaseY));
    Set(at + c::kStepX, pair(luma.stepX, chroma.stepX));
    Set(at + c::kStepY, pair(luma.stepY, chroma.stepY));
    // The cast to 16 bits keeps a negative coefficient from spreading its sign over the upper half
    // of the register: -1 is written as 0xFFFF.
    for (unsigned k = 0; k < 9; ++k)
      Set(at + c::kCoefficients + 4 * k, static_cast<uint16_t>(matrix[k]));
    Set(at + c::kOutputSize, outWidth | outHeight << 16);
    const uint32_t format = bytes == 1 ? c::kFormat8Bit : c::kFormat16Bit;
    const CvPipeDmas& dmas = kCvPipeDmas[pipe];
    Dma2D(dmas.luma, kLuma, kLumaStride, width, height, format);
    // The chroma width counts Cb and Cr as separate samples, so w / 2 pairs make the same width as
    // luma. The output DMA below counts bytes instead, four to a pixel.
    Dma2D(dmas.chroma, kChroma, kChromaStride, width, (height + 1) / 2, format);
    Dma2D(dmas.output, kOutput, outputStride, 4 * outWidth, outHeight, c::kFormatOutputBytes);
    Go(14 + pipe);
  }
  /// Byte `channel` (0 A, 1 R, 2 G, 3 B) of output pixel (i, j).
  uint32_t Out(uint32_t i, uint32_t j, unsigned channel) {
    return std::to_integer<uint32_t>(Bytes(kOutput + j * outputStride + 4 * i + channel, 1)[0]);
  }
  // Returns a copy, so that one run's picture can be kept while the next run overwrites the
  // memory.
  std::vector<std::byte> Output(uint32_t lines) {
    const auto span = Bytes(kOutput, size_t{outputStride} * lines);
    return {span.begin(), span.end()};
  }

  static constexpr uint32_t kLumaStride = 64, kChromaStride = 128;
  uint32_t width = 0, height = 0, outputStride = 64, mode = 1;
  unsigned bytes = 1;
};

// Chroma of 128 is the zero point, so both colour differences vanish and R, G and B all equal Y.
auto Grey(uint32_t, uint32_t) { return std::pair<uint32_t, uint32_t>{128, 128}; }

/// round(x), halves up, as the pipe rounds.
uint32_t Nearest(double x) { return static_cast<uint32_t>(std::floor(x + 0.5)); }

TEST_F(CvPipeTest, EachOutputPixelSamplesItsPhasePlusStepsBilinearlyWithTheEdgesClamped) {
  // Y = 10 x + y: a bilinear sample is the ramp at the sampled position, clamped to the picture.
  Source(16, 8, 1, [](uint32_t x, uint32_t y) { return 10 * x + y; }, Grey);
  Convert({.phaseX = 3, .phaseY = 2, .stepX = 24'576, .stepY = 16'384}, {0, 0, 8192, 8192}, kBt601,
          12, 8);
  for (uint32_t j = 0; j < 8; ++j) {
    for (uint32_t i = 0; i < 12; ++i) {
      const double x = std::min(3.0 / 8 + 1.5 * i, 15.0), y = std::min(0.25 + j, 7.0);
      const uint32_t expected = Nearest(10 * x + y);
      // Alpha is opaque whatever the source holds.
      ASSERT_EQ(Out(i, j, 0), 255u) << i << "," << j;
      for (unsigned c = 1; c < 4; ++c) ASSERT_EQ(Out(i, j, c), expected) << i << "," << j;
    }
  }
}

TEST_F(CvPipeTest, TheColourMatrixIsFullRangeBt601RoundedAndClamped) {
  struct Colour {
    uint32_t y, cb, cr;
  };
  // Away from halves, so that the 3.12 coefficients round as the exact ones; the last two clamp.
  constexpr Colour kColours[] = {{100, 90, 200},  {64, 160, 96},   {192, 96, 160},
                                 {128, 128, 128}, {200, 255, 255}, {30, 0, 0}};
  for (const Colour& c : kColours) {
    SCOPED_TRACE(testing::Message() << c.y << " " << c.cb << " " << c.cr);
    Source(
        8, 4, 1, [&](uint32_t, uint32_t) { return c.y; },
        [&](uint32_t, uint32_t) { return std::pair<uint32_t, uint32_t>{c.cb, c.cr}; });
    // Both planes are flat, so the phases and steps have no influence and a single pixel is enough
    // to judge the matrix.
    Convert({4, 4, 16'384, 16'384}, {2, 2, 8192, 8192}, kBt601, 4, 2);
    const double cb = c.cb - 128.0, cr = c.cr - 128.0;
    // For {100, 90, 200} the differences are -38 and 72, so red is 100 + 100.94, or 201 when
    // rounded, green is 62 and blue is 33. For {30, 0, 0} red and blue fall below zero and clamp
    // to 0.
    const double rgb[3] = {c.y + 1.402 * cr, c.y - 0.344136 * cb - 0.714136 * cr, c.y + 1.772 * cb};
    for (unsigned k = 0; k < 3; ++k)
      EXPECT_EQ(Out(1, 1, 1 + k), Nearest(std::clamp(rgb[k], 0.0, 255.0))) << "RGB"[k];
  }
}

TEST_F(CvPipeTest, ChromaIsSampledOnItsOwnGridOfHalfTheLinesRoundedUp) {
  // Cb = 128 + 10 cx, Cr = 128 + 20 cy over 8 pairs and 4 chroma lines (7 luma lines).
  Source(
      16, 7, 1, [](uint32_t, uint32_t) { return 0; },
      [](uint32_t x, uint32_t y) {
        // Both ramps start at 128 and only rise, so the differences are never negative and pass
        // through kSeparate without being clamped at 0.
        return std::pair<uint32_t, uint32_t>{128 + 10 * x, 128 + 20 * y};
      });
  Convert({0, 0, 32'768, 32'768}, {.phaseX = 2, .phaseY = 6, .stepX = 16'384, .stepY = 8192},
          kSeparate, 10, 8);
  for (uint32_t j = 0; j < 8; ++j) {
    for (uint32_t i = 0; i < 10; ++i) {
      // The last pair is 7 and the last chroma line is 3. From j = 5 on the position passes 3 and
      // is held there; with the line count rounded down it would stop at 2. Pixel (0, 0) has cx =
      // 0.25, so green is 2.5 and rounds up to 3.
      const double cx = std::min(0.25 + i, 7.0), cy = std::min(0.75 + 0.5 * j, 3.0);
      ASSERT_EQ(Out(i, j, 1), 0u);
      ASSERT_EQ(Out(i, j, 2), Nearest(10 * cx)) << i << "," << j;
      ASSERT_EQ(Out(i, j, 3), Nearest(20 * cy)) << i << "," << j;
    }
  }
}

TEST_F(CvPipeTest, SixteenBitSamplesCountByTheirHighByte) {
  const auto luma = [](uint32_t x, uint32_t y) { return (37 * x + 11 * y) % 256; };
  const auto chroma = [](uint32_t x, uint32_t y) {
    return std::pair<uint32_t, uint32_t>{(90 + 13 * x) % 256, (200 - 7 * y) % 256};
  };
  // Steps that are no simple fractions make nearly every pixel a blend of neighbours, so a low
  // byte that leaked into the interpolation would have many chances to show.
  const Sampling scale{5, 3, 20'000, 13'000}, half{2, 1, 10'000, 6'500};
  Source(24, 10, 1, luma, chroma);
  Convert(scale, half, kBt601, 14, 12);
  const std::vector<std::byte> eight = Output(12);
  // The first picture is wiped, so the second run cannot pass on pixels left over from the first.
  std::memset(Bytes(kOutput, 64 * 12).data(), 0, 64 * 12);
  Source(24, 10, 2, luma, chroma, 0xA5);
  Convert(scale, half, kBt601, 14, 12);
  EXPECT_EQ(Output(12), eight);
}

TEST_F(CvPipeTest, PixelsGoAtTheOutputStrideAndTheRestOfALineStays) {
  outputStride = 128;
  // Three lines are filled although only two are written, so that the third shows a run that goes
  // too far.
  std::memset(Bytes(kOutput, 128 * 3).data(), 0xEE, 128 * 3);
  Source(8, 4, 1, [](uint32_t, uint32_t) { return 50; }, Grey);
  Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 5, 2);
  for (uint32_t j = 0; j < 2; ++j) {
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(Out(i, j, 0), 255u);
      EXPECT_EQ(Out(i, j, 1), 50u);
    }
    EXPECT_EQ(Out(5, j, 0), 0xEEu) << "past the line's 20 bytes";
  }
  EXPECT_EQ(Out(0, 2, 0), 0xEEu) << "past the last line";
}

TEST_F(CvPipeTest, TheSecondPipeHasItsOwnRegistersAndDmas) {
  Source(8, 4, 1, [](uint32_t x, uint32_t) { return 20 * x; }, Grey);
  Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 8, 4, 1);
  // Row 3 of a one-to-one copy: green follows the ramp in steps of 20, up to 140 at i = 7.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Out(i, 3, 2), 20 * i);
  // 0x3'8584 is 0x2'C0F4 plus the second pipe's offset 0xC490. The top byte is 15, the number of
  // the go that ran this pipe.
  EXPECT_EQ(banks.bank(bank).Peek32(0x3'8584), 15u << 24 | 1u << 16) << "its statistics";
}

TEST_F(CvPipeTest, InAnotherModeOnlyTheStatisticsAreWritten) {
  std::memset(Bytes(kOutput, 64).data(), 0xEE, 64);
  Source(8, 4, 1, [](uint32_t, uint32_t) { return 50; }, Grey);
  // Has to come before Convert, which writes the mode to the pipe.
  mode = 0;
  Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 4, 2);
  EXPECT_EQ(Out(0, 0, 1), 0xEEu);
  EXPECT_EQ(Get(0x2'C0F8), 14u << 24 | 1u << 16 | 1);
}

TEST_F(CvPipeTest, PlanesOfAnotherFormatOrAMissingDmaFailTheRun) {
  Source(8, 4, 1, [](uint32_t, uint32_t) { return 50; }, Grey);
  // A good run first, so that the pipe is fully programmed and each failure below comes from the
  // one thing changed after it.
  Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 4, 2);
  Dma2D(254, kLuma, kLumaStride, 8, 4, 4);
  EXPECT_THROW(Go(14), Failure) << "format 4";
  // Luma gets a usable format again, so that the next failure can only come from the output plane.
  Dma2D(254, kLuma, kLumaStride, 8, 4, 20);
  Dma2D(256, kOutput, outputStride, 16, 2, 0);
  EXPECT_THROW(Go(14), Failure) << "output format 0";
  Disable(256);
  EXPECT_THROW(Go(14), Failure) << "no output DMA";
}

TEST_F(CvPipeTest, ASourceOrOutputLargerThanItsDmaOrAnOddSourceWidthFailsTheRun) {
  namespace c = q6isp::wire::cv_pipe_conversion;
  Source(8, 4, 1, [](uint32_t, uint32_t) { return 50; }, Grey);
  Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 4, 2);
  // Width is in samples for the two source planes and in bytes for the output.
  struct Short {
    uint32_t dma;
    uint64_t address;
    uint32_t stride, width, height, format;
  };
  // Each DMA one sample or line short of what the pipe's registers make it read or write.
  constexpr Short kShort[] = {
      {254, kLuma, kLumaStride, 7, 4, c::kFormat8Bit},
      {254, kLuma, kLumaStride, 8, 3, c::kFormat8Bit},
      {255, kChroma, kChromaStride, 7, 2, c::kFormat8Bit},
      {255, kChroma, kChromaStride, 8, 1, c::kFormat8Bit},
      {256, kOutput, 64, 15, 2, c::kFormatOutputBytes},
      {256, kOutput, 64, 16, 1, c::kFormatOutputBytes},
  };
  // The run needs 8 x 4 luma samples, 8 x 2 chroma samples and 16 x 2 output bytes. Each entry
  // falls short in one direction only.
  for (const Short& dma : kShort) {
    Dma2D(dma.dma, dma.address, dma.stride, dma.width, dma.height, dma.format);
    EXPECT_THROW(Go(14), Failure) << dma.dma << ": " << dma.width << " x " << dma.height;
    // Programs all three DMAs in full again, so that the next entry is the only fault. It also
    // shows that the pipe still runs after a refused go.
    Convert({0, 0, 16'384, 16'384}, {0, 0, 8192, 8192}, kBt601, 4, 2);
  }
  Set(c::kInputSize, 7 | 4 << 16);  // An odd width leaves the last luma sample without chroma.
  EXPECT_THROW(Go(14), Failure);
}

}  // namespace
}  // namespace rig::camera::testing_offline
