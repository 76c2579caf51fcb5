// The AFE processing units' records: tags of each site found where the pixel engine's packed
// readers walk (two phase rows a cell row, the lag rule), only with the AFE and its DMA on and as
// far as the buffer reaches; and the scene's encoding, which gives back the defocus.
#include "rig/devices/camera/afe_unit.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "rig/devices/camera/afe_site_encoding.h"

namespace rig::camera {
namespace {

constexpr uint64_t kMemory = 0x1000'0000, kMemorySize = 0x10000;
constexpr uint32_t kUnit0Afe = 0x28000 + 0x1C8, kUnit0Dma = 0x90CA4;

/// Kind 1 on an 8 x 8 grid: H0 and H1 alternate along a cell row's top, V1 in every cell below.
PhaseLayout Layout() {
  return {.patternKind = 1,
          .gridStepX = 8,
          .gridStepY = 8,
          .areas = {{.phase = 0,
                     .originX = 0,
                     .originY = 0,
                     .countX = 8,
                     .countY = 10,
                     .stepX = 16,
                     .stepY = 8},
                    {.phase = 1,
                     .originX = 8,
                     .originY = 0,
                     .countX = 8,
                     .countY = 10,
                     .stepX = 16,
                     .stepY = 8},
                    {.phase = 3,
                     .originX = 0,
                     .originY = 4,
                     .countX = 16,
                     .countY = 10,
                     .stepX = 8,
                     .stepY = 8}}};
}

class AfeUnitTest : public testing::Test {
 protected:
  AfeUnitTest() {
    board.bus().AddRam("memory", kMemory, kMemorySize);
    std::memset(board.bus().Bytes(kMemory, kMemorySize).data(), 0xEE, kMemorySize);
    // Window (16, 8) to (96, 56): 10 x 6 cells.
    Afe(0, 3u << 22);
    Afe(114, 16 | 8u << 16);
    Afe(115, 96 | 56u << 16);
    Dma(0, 1);
    Dma(4, kMemory);
    Dma(5, 12 * 10 * 8 / 4);
  }
  void Afe(uint32_t word, uint32_t value) { banks.bank(0).Poke32(kUnit0Afe + 4 * word, value); }
  void Dma(uint32_t word, uint32_t value) { banks.bank(0).Poke32(kUnit0Dma + 4 * word, value); }
  PackedSiteRecord At(uint64_t row, uint64_t column) {
    PackedSiteRecord record;
    std::memcpy(&record, board.bus().Bytes(kMemory + (row * 10 + column) * 8, 8).data(), 8);
    return record;
  }
  size_t Frame() {
    return units.FrameEnd(0, 0, Layout(), [](const PhaseSite& s) { return AfeUnits::Tag(s, 0); });
  }

  Board board;
  IspBanks banks{board};
  AfeUnits units{board, banks};
};

TEST_F(AfeUnitTest, EachSiteLiesWhereThePackedReadersWalk) {
  EXPECT_EQ(Frame(), 120u);
  EXPECT_EQ(banks.configuration().Peek32(0x6EC) & 1, 1u) << "source 60: the DMA done";
  EXPECT_EQ(banks.configuration().Peek32(0x06C) & 0x200, 0x200u)
      << "source 59: the frame processed";
  // The readers of kind 1 over the whole window (Y = 6 cell rows, lag d = 2): sub-reader 0 from
  // row 0 stepping one row while its skip of d lasts, then two; sub-reader 1 from row
  // 2Y - 1 - (2M - d) with M = Y - 1, stepping two while its skip of Y - d - 1 lasts, then one.
  // Along a row sub-reader 0's phase toggles from H0, sub-reader 1's stays V1.
  const uint32_t rows = 6, d = 2;
  uint32_t row[2] = {0, 2 * rows - 1 - (2 * (rows - 1) - d)};
  uint32_t skip[2] = {d, rows - d - 1};
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t reader = 0; reader < 2; ++reader) {
      uint16_t phase = reader == 0 ? 0 : 3;
      for (uint32_t x = 0; x < 10; ++x) {
        const PackedSiteRecord r = At(row[reader], x);
        EXPECT_EQ(r.phaseWord, y) << reader << " " << y << " " << x;
        EXPECT_EQ(r.classWord, x);
        EXPECT_EQ(r.countWord, phase);
        EXPECT_EQ(r.value, 0xAFE0);
        if (reader == 0) phase ^= 1;
      }
      const uint32_t step = reader == 0 ? (skip[0] > 0 ? 1 : 2) : (skip[1] > 0 ? 2 : 1);
      if (skip[reader] > 0) --skip[reader];
      row[reader] += step;
    }
  }
}

TEST_F(AfeUnitTest, NothingIsWrittenWithTheExtractionOrTheDmaOffAndNoMoreThanTheBufferHolds) {
  Dma(0, 0);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(banks.configuration().Peek32(0x6EC) & 1, 0u) << "no DMA done";
  EXPECT_EQ(banks.configuration().Peek32(0x06C) & 0x200, 0x200u) << "the frame still processed";
  Dma(0, 1);
  Afe(0, 0);
  EXPECT_EQ(Frame(), 0u);
  Afe(0, 1u << 22);
  EXPECT_EQ(Frame(), 60u) << "horizontal sites only";
  Afe(0, 3u << 22);
  Dma(5, 3 * 10 * 8 / 4);
  std::memset(board.bus().Bytes(kMemory, kMemorySize).data(), 0xEE, kMemorySize);
  EXPECT_EQ(Frame(), 30u) << "the plane's first three rows";
  EXPECT_EQ(At(3, 0).value, 0xEEEE);
}

TEST(PhaseSiteEncoderTest, TheFinalisationOfARecordGivesBackTheDefocus) {
  // Descriptor 0's conversion: tile defocus f1 f2 f3 (s - f0).
  const PhaseConversion f{0.3, 2.5, 3.4, 1.0};
  PhaseSiteEncoder encoder({.conversion = f});
  constexpr double kScale[8] = {4, 4, 4, 8, 16, 32, 64, 64};
  for (const double defocus : {-120.0, -30.0, -1.0, 0.0, 2.0, 80.0, 200.0}) {
    scene::FocusScene scene;
    scene.Add({.area = {0, 0, 1, 1}, .inFocus = 100 + defocus, .contrast = 50, .meanLuma = 90});
    const PackedSiteRecord r = encoder.Encode({.x = 10, .y = 20, .phase = 1}, scene, 100);
    const auto p = static_cast<int16_t>(r.phaseWord) >> 3;
    const int k = r.classWord & 7;
    EXPECT_EQ(static_cast<int16_t>(r.classWord) >> 3, 1024);
    EXPECT_EQ(r.countWord & 15, 1);
    EXPECT_EQ(r.countWord >> 4, 800) << "16 x the contrast";
    EXPECT_EQ(r.phaseWord & 7, 0) << "no flags";
    const double sigma = p * kScale[k] / 1024;
    EXPECT_NEAR(f.f1 * f.f2 * f.f3 * (sigma - f.f0), defocus, 8.5 * kScale[k] / 1024 / 2 + 1e-9)
        << defocus;
    // The smallest class that holds |p|.
    if (k > 0 && k != 3 && k != 6) ADD_FAILURE() << "class " << k;
    if (k >= 3) EXPECT_GT(std::round(std::fabs(sigma) * 1024 / kScale[k - 1]), 4095);
  }
}

TEST(PhaseSiteEncoderTest, StripesAlongThePhaseDirectionAndTheBackgroundGiveNoPhase) {
  PhaseSiteEncoder encoder({.conversion = {0.3, 2.5, 3.4, 1.0}});
  scene::FocusScene scene;
  scene.Add({.area = {0, 0, 0.5, 1},
             .inFocus = 180,
             .contrast = 40,
             .texture = scene::Texture::kHorizontalStripes});
  const PhaseSite horizontal{.x = 100, .y = 100, .phase = 0},
      vertical{.x = 100, .y = 100, .phase = 2};
  EXPECT_EQ(encoder.Encode(horizontal, scene, 60).phaseWord, 0);
  EXPECT_EQ(encoder.Encode(horizontal, scene, 60).countWord >> 4, 0);
  EXPECT_NE(encoder.Encode(vertical, scene, 60).phaseWord, 0) << "horizontal stripes vary down";
  const PackedSiteRecord background = encoder.Encode({.x = 3000, .y = 100}, scene, 60);
  EXPECT_EQ(background.phaseWord, 0);
  EXPECT_EQ(background.countWord >> 4, 0);
}

}  // namespace
}  // namespace rig::camera
