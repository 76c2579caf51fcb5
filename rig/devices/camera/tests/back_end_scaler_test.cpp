// The back-end scaler model against ffmpeg: a warp through the coefficient buffer samples the
// NV12 input where the strips' corners say, so an identity gives the input and a shift gives
// ffmpeg's crop; without warp only unit steps are modelled. The direct path copies raw lines from
// DMA 0xA6's buffer to DMA 0xB7's, each by its own stride, and refuses formats that differ.
// Registers are set here as the block's register map and the DMA layouts place them.
#include "rig/devices/camera/back_end_scaler.h"

#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "rig/board/failure.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;
namespace regs = q6isp::wire::bes_proc;

constexpr uint64_t kBank0 = IspBanks::BankBase(0);
constexpr uint64_t kRam = 0x8000'0000;
// One NV12 picture of 1024 x 256 takes 0x60000 bytes, so areas 0x100000 apart do not overlap.
constexpr uint64_t kIn = kRam, kOut = kRam + 0x10'0000, kCoefficients = kRam + 0x20'0000;
constexpr uint32_t kWidth = 1024, kHeight = 256;
constexpr uint32_t kNv12 = 0x14;

// Puts the scaler on a board's ISP banks. Register values are poked straight into bank 0, while
// the go and warp processor writes travel over the bus. The order of the members matters: banks
// and scaler are built from the board, so it must be declared before them.
class BackEndScalerTest : public testing::Test {
 protected:
  BackEndScalerTest() { ram = board.bus().AddRam("RAM", kRam, 0x30'0000); }

  void Poke(uint32_t offset, uint32_t value) { banks.bank(0).Poke32(offset, value); }
  /// A 2-D DMA in the register map's layout for its block size (36 bytes read, 52 write).
  void Dma(uint32_t dma, uint64_t address, uint32_t stride, uint32_t width, uint32_t height) {
    const wire::sDmaDesc& record = *wire::DmaRecord(dma);
    const uint32_t block = record.offset;
    // The format is at byte 12 of a 36-byte block and at byte 16 of the other kind; address,
    // stride and size are counted from it, so they shift along.
    const uint32_t first = record.size == 36 ? 3 : 4;  // The format word.
    Poke(block, 1);
    Poke(block + 4 * first, 2 | kNv12 << 8);
    Poke(block + 4 * (first + 1), static_cast<uint32_t>(address));
    Poke(block + 4 * (first + 2), stride);
    Poke(block + 4 * (first + 4), width | height << 16);
  }
  /// Two-plane NV12 pictures, one scaler, warp through `buffer`.
  void SetUpWarp(uint32_t outWidth, uint32_t outHeight, const std::vector<uint32_t>& buffer) {
    Poke(regs::kScalerConfig[0], regs::kTwoPlaneOut.mask());
    Poke(regs::kWarpMode, regs::kModeCoefficientBuffer);
    Dma(regs::kLumaInDma, kIn, kWidth, kWidth, kHeight);
    // The chroma plane follows the luma without a gap, at kIn + 0x40000.
    Dma(regs::kChromaInDma, kIn + kWidth * kHeight, kWidth, kWidth, kHeight);
    Dma(regs::kLumaOutDma, kOut, outWidth, outWidth, outHeight);
    Dma(regs::kChromaOutDma, kOut + outWidth * outHeight, outWidth, outWidth, outHeight);
    board.bus().StoreBytes(kCoefficients, std::as_bytes(std::span(buffer)));
    const uint32_t block = wire::DmaRecord(regs::kCoefficientDma)->offset;
    Poke(block, 1);
    Poke(block + 16, static_cast<uint32_t>(kCoefficients));
    // The length is in 32-bit words, not bytes.
    Poke(block + 20, static_cast<uint32_t>(buffer.size()));
  }
  std::vector<uint8_t> Picture() {
    std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2);
    // Seven times 1024 is a multiple of 256, so without the line number i / 1024 every line would
    // be the same and a vertical shift would go unseen.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + i / 1024);
    board.bus().StoreBytes(kIn, std::as_bytes(std::span(picture)));
    return picture;
  }
  std::vector<uint8_t> Output(uint32_t width, uint32_t height) {
    const std::span<std::byte> bytes = board.bus().Bytes(kOut, width * height * 3 / 2);
    return {reinterpret_cast<const uint8_t*>(bytes.data()),
            reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()};
  }
  void StartWarpProcessor() { board.bus().Write32(regs::kWarpM3.control, regs::kCoprocessorStart); }
  void Go(unsigned source) {
    board.bus().Write32(kBank0 + wire::config_block::Go(source), wire::config_block::kGo.mask());
  }
  uint32_t BackEndDone() { return board.bus().Read32(kBank0 + 0x098); }

  Board board;
  IspBanks banks{board};
  BackEndScaler scaler{board, banks};
  std::span<std::byte> ram;
};

/// Words 0-1 of a strip buffer and the corners of `strips` strips of `band` lines, each shifted
/// by (dx, dy) pixels.
std::vector<uint32_t> Strips(uint32_t outWidth, uint32_t strips, uint32_t band, int dx, int dy) {
  // For 1024 pixels and two strips of 128 lines this gives 32 columns and 8 rows, so the words are
  // 0x08200001 and 0x0420.
  const uint32_t columns = outWidth / 32, rows = strips * band / 32;
  std::vector<uint32_t> words = {1 | columns << 16 | rows << 24, columns | (band / 32) << 8};
  // Neighbouring strips share a row of corners, so two strips have three rows of two corners,
  // three words each; with the two head words that makes 20.
  for (uint32_t k = 0; k <= strips; ++k) {
    for (uint32_t x : {0u, columns * 32}) {
      // Corners are in sixteenths of a pixel: with dx 16 the right corner of a 512-pixel strip is
      // (512 + 16) * 16 = 8448. The sum is made in int, so a negative shift is converted only at
      // the end.
      words.push_back(static_cast<uint32_t>((int(x) + dx) * 16));
      words.push_back(static_cast<uint32_t>((int(k * band) + dy) * 16));
      words.push_back(0);
    }
  }
  return words;
}

TEST_F(BackEndScalerTest, AnIdentityWarpCopiesAndEndsOnItsDoneBit) {
  const std::vector<uint8_t> input = Picture();
  SetUpWarp(kWidth, kHeight, Strips(kWidth, 2, 128, 0, 0));
  StartWarpProcessor();
  Go(regs::kOneScalerSource);
  EXPECT_EQ(BackEndDone(), 0u) << "the job takes its time";
  board.RunFor(1ms);
  // Comparing the whole word also shows that no other done bit is set.
  EXPECT_EQ(BackEndDone(), 1u << regs::kOneScalerDoneBit);
  EXPECT_EQ(Output(kWidth, kHeight), input);
  ASSERT_EQ(scaler.jobs().size(), 1u);
  EXPECT_TRUE(scaler.jobs()[0].warped);
  EXPECT_EQ(scaler.jobs()[0].coefficients.size(), 20u);
}

TEST_F(BackEndScalerTest, AShiftedWarpIsFfmpegsCrop) {
  const std::vector<uint8_t> input = Picture();
  SetUpWarp(512, 128, Strips(512, 1, 128, 16, 8));
  StartWarpProcessor();
  Go(regs::kTwoScalerSource);
  board.RunFor(1ms);
  EXPECT_EQ(BackEndDone(), 1u << regs::kTwoScalerDoneBit);
  EXPECT_EQ(Output(512, 128), ffmpeg::CropNv12(input, kWidth, kHeight, 512, 128, 16, 8));
}

TEST_F(BackEndScalerTest, AWarpNeedsTheWarpProcessorRunning) {
  Picture();
  SetUpWarp(kWidth, kHeight, Strips(kWidth, 2, 128, 0, 0));
  EXPECT_THROW(Go(regs::kOneScalerSource), Failure);
  StartWarpProcessor();
  board.bus().Write32(regs::kWarpM3.control, regs::kCoprocessorStop);
  EXPECT_FALSE(scaler.warp().running());
  EXPECT_THROW(Go(regs::kOneScalerSource), Failure);
}

TEST_F(BackEndScalerTest, WithoutWarpUnitStepsCopyAndOtherStepsAreNotModelled) {
  const std::vector<uint8_t> input = Picture();
  SetUpWarp(kWidth, kHeight, {});
  // Replaces the coefficient mode that SetUpWarp has just written, so it must come after that
  // call; the warp processor is never started here.
  Poke(regs::kWarpMode, regs::kBypass.mask());
  Poke(regs::kStepX[0], 0x1'0000);
  Poke(regs::kStepY[0], 0x1'0000);
  Go(regs::kOneScalerSource);
  board.RunFor(1ms);
  EXPECT_EQ(Output(kWidth, kHeight), input);
  // One axis off the unit step of 0x10000 is enough for the refusal.
  Poke(regs::kStepX[0], 0x2'0000);
  EXPECT_THROW(Go(regs::kOneScalerSource), Failure);
}

TEST_F(BackEndScalerTest, CompressedPicturesAreNotModelled) {
  Picture();
  SetUpWarp(kWidth, kHeight, Strips(kWidth, 2, 128, 0, 0));
  StartWarpProcessor();
  // This bit is the one difference from the set-up of the identity warp, which runs.
  Poke(regs::kTileConfig[0], regs::kCompressedOut.mask());
  EXPECT_THROW(Go(regs::kOneScalerSource), Failure);
}

// Adds RAW pictures for the path without scaling: 300 samples of two bytes are 600 bytes a line,
// in input lines of 640 and output lines of 704, so each line ends in padding that the copy must
// step over.
class DirectPathTest : public BackEndScalerTest {
 protected:
  static constexpr uint32_t kRead = 0xA6, kWrite = 0xB7;
  /// RAW10 in 16-bit words (pixel format 1, unpacked).
  static constexpr uint32_t kRaw10 = 1;
  static constexpr uint32_t kRawWidth = 300, kRawHeight = 40;
  // As the strides differ, a copy that used one of them for both sides would go wrong from the
  // second line.
  static constexpr uint32_t kInStride = 640, kOutStride = 704;

  /// `unpacked` is the pack type's bit: set for unpacked samples, a 16-bit word each.
  void RawDma(uint32_t dma, uint64_t address, uint32_t stride, uint32_t format,
              bool unpacked = true) {
    const wire::sDmaDesc& record = *wire::DmaRecord(dma);
    const uint32_t first = record.size == 36 ? 3 : 4;
    Poke(record.offset, 1);
    Poke(record.offset + 4 * first, 2 | format << 8 | uint32_t{unpacked} << 16);
    Poke(record.offset + 4 * (first + 1), static_cast<uint32_t>(address));
    Poke(record.offset + 4 * (first + 2), stride);
    Poke(record.offset + 4 * (first + 4), kRawWidth | kRawHeight << 16);
  }
  std::vector<uint16_t> Raw() {
    // The padding is filled as well, 20 samples a line, so a copy of whole strides would show in
    // the output's padding.
    std::vector<uint16_t> lines(size_t{kInStride / 2} * kRawHeight);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<uint16_t>((i * 37) & 0x3FF);
    board.bus().StoreBytes(kIn, std::as_bytes(std::span(lines)));
    return lines;
  }
};

TEST_F(DirectPathTest, CopiesEachLineByItsStridesAndEndsOnBit11) {
  const std::vector<uint16_t> raw = Raw();
  RawDma(kRead, kIn, kInStride, kRaw10);
  RawDma(kWrite, kOut, kOutStride, kRaw10);
  // Must come before the go, so that padding the copy leaves alone still reads 0xEE.
  board.bus().StoreBytes(kOut,
                         std::vector<std::byte>(size_t{kOutStride} * kRawHeight, std::byte{0xEE}));
  Go(regs::kOneScalerSource);
  board.RunFor(1ms);
  for (uint32_t y = 0; y < kRawHeight; ++y) {
    const std::span<std::byte> line = board.bus().Bytes(kOut + y * kOutStride, kOutStride);
    ASSERT_EQ(std::memcmp(line.data(), raw.data() + y * (kInStride / 2), 2 * kRawWidth), 0) << y;
    EXPECT_EQ(line[2 * kRawWidth], std::byte{0xEE}) << "the stride's padding is left alone";
  }
  EXPECT_EQ(BackEndDone() & (1u << regs::kOneScalerDoneBit), 1u << regs::kOneScalerDoneBit);
  ASSERT_EQ(scaler.jobs().size(), 1u);
  EXPECT_TRUE(scaler.jobs()[0].direct);
  EXPECT_EQ(std::tuple(scaler.jobs()[0].lines, scaler.jobs()[0].line_bytes),
            std::tuple(kRawHeight, 2 * kRawWidth));
}

TEST_F(DirectPathTest, FormatsOrPacksThatDifferPackedOrNonRawAreNotModelled) {
  struct Case {
    uint32_t in, out;
    bool in_unpacked, out_unpacked;
  };
  // In turn: formats that differ, packing that differs, both packed, and equal formats that are
  // not RAW.
  for (const Case c : {Case{kRaw10, 2, true, true}, Case{kRaw10, kRaw10, true, false},
                       Case{kRaw10, kRaw10, false, false}, Case{0x14, 0x14, true, true}}) {
    // Each case gets its own board, so no register set for one case reaches the next.
    Board b;
    IspBanks isp(b);
    BackEndScaler other(b, isp);
    b.bus().AddRam("RAM", kRam, 0x30'0000);
    auto poke = [&](uint32_t dma, uint32_t format, bool pack) {
      const wire::sDmaDesc& record = *wire::DmaRecord(dma);
      const uint32_t first = record.size == 36 ? 3 : 4;
      isp.bank(0).Poke32(record.offset, 1);
      isp.bank(0).Poke32(record.offset + 4 * first, 2 | format << 8 | uint32_t{pack} << 16);
      isp.bank(0).Poke32(record.offset + 4 * (first + 4), kRawWidth | kRawHeight << 16);
    };
    poke(kRead, c.in, c.in_unpacked);
    poke(kWrite, c.out, c.out_unpacked);
    EXPECT_THROW(b.bus().Write32(kBank0 + wire::config_block::Go(regs::kOneScalerSource),
                                 wire::config_block::kGo.mask()),
                 Failure)
        << c.in << " " << c.out << " " << c.in_unpacked << c.out_unpacked;
  }
}

}  // namespace
}  // namespace rig::camera
