// The AF statistics configuration of the statistics filter "FEStat0" on statistics pipe 0 of
// board 174, against the sensor's AF tuning record (the default tuning object, whose record is
// synthetic). The scenario reads the record's bytes at their documented offsets, sets the gain
// ranges of the bands it needs, and checks what the pipe's registers hold after each set-up.
#include <cstdint>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

constexpr uint64_t kPipe0 = 0x20000;  // In bank 0.
constexpr uint64_t Word(uint32_t word) { return kPipe0 + 4 * uint64_t{word}; }

// Pipe words of the AF filters.
constexpr uint32_t kLutData = 4444, kHorzCoef = 4445, kBayerYCsc = 4461, kBayerYFilter = 4466,
                   kCamYFilter = 4511, kFilterStride = 11, kVerticalTaps = 8, kHorzThd = 4535,
                   kBayerYThd = 4539, kCamYThd = 4543, kHiirThd = 4545, kViirThd = 4546,
                   kHorzClip = 4611, kCamYClip = 4615, kBayerYClip = 4616, kHiirCoef = 4617,
                   kViirCoef = 4623;

// The AF tuning record: 48 the 257-word table, 1084 the horizontal band, then tables P, Q
// (bands of 56 bytes: gain range, 8 horizontal and 3 vertical taps, threshold at 32), H and V
// (bands of 44 bytes: gain range, 6 taps, threshold at 20).
constexpr uint32_t kLut = 48, kHorizontal = 1084, kP = 1196, kQ = 1644, kH = 2092, kV = 2444;
constexpr uint32_t BandPass(uint32_t table, uint32_t band) { return table + 56 * band; }
constexpr uint32_t IIR(uint32_t table, uint32_t band) { return table + 44 * band; }

constexpr uint64_t Gains(uint64_t analogue, uint64_t digital, uint64_t isp) {
  return analogue | digital << 16 | isp << 32;
}
constexpr uint64_t kUnity = Gains(256, 256, 256);

/// Header band bytes 1084, 1086, 1087, 1088, 1089, 1106 and 1107, lowest first.
constexpr uint64_t Bands(uint64_t p, uint64_t q1, uint64_t n, uint64_t q2, uint64_t q3) {
  return p << 8 | q1 << 16 | n << 24 | n << 32 | q2 << 40 | q3 << 48;
}

enum Mode : uint64_t { kDefault = 0, kTuned = 1, kTunedQuadrane = 2, kNoService = 3 };

class FEStatAF : public drv_test::DriverScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("fsnew", 0), 0u);
  }
  uint32_t Register(uint32_t word) {
    return static_cast<uint32_t>(camera.configuration().Peek(Word(word), 4));
  }
  uint32_t Record(uint32_t offset) { return static_cast<uint32_t>(Step("fsafrec", offset)); }
  /// The 16-bit tap i of the record's taps at `offset`, as a register holds it.
  uint32_t Tap(uint32_t offset, uint32_t i) {
    const uint32_t at = offset + 2 * i;
    return Record(at & ~3u) >> (8 * (at & 3)) & 0xFFFF;
  }
  /// Gives every band of a table an empty range, then band `band` [minimum, maximum].
  void OnlyBand(uint32_t table, uint32_t size, uint32_t band, uint32_t minimum, uint32_t maximum) {
    for (uint32_t b = 0; b < 8; ++b) Step("fsafrange", table + size * b, 1, 0);
    Step("fsafrange", table + size * band, minimum, maximum);
  }
  /// The Bayer-Y filter k holds the taps of the band at `band`.
  void ExpectBayerYFilter(uint32_t k, uint32_t band) {
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(Register(kBayerYFilter + kFilterStride * k + i), Tap(band + 8, i)) << k << i;
    }
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Register(kBayerYFilter + kFilterStride * k + kVerticalTaps + i), Tap(band + 24, i))
          << k << i;
    }
    EXPECT_EQ(Register(kBayerYThd + k), Record(band + 32)) << k;
  }
};

TEST_F(FEStatAF, TheTunedConfigurationTakesTheBandsOfTheFramesGain) {
  // Gain (512 * 256 * 256) >> 16 = 512, below the default cap of 16.0: band 2 of table P holds
  // it, and band 1 of table H, whose overlapping band 2 loses to it.
  for (uint32_t b = 0; b < 8; ++b) Step("fsafrange", BandPass(kP, b), 1, 0);
  Step("fsafrange", BandPass(kP, 2), 100, 512);
  Step("fsafrange", BandPass(kP, 3), 512, 4096);
  OnlyBand(kH, 44, 1, 512, 600);
  Step("fsafrange", IIR(kH, 2), 0, 4096);
  EXPECT_EQ(Step("fsafcfg", kTuned, Gains(512, 256, 256)), Bands(2, 2, 1, 3, 4));
  ExpectBayerYFilter(0, BandPass(kP, 2));
  ExpectBayerYFilter(1, BandPass(kQ, 2));
  ExpectBayerYFilter(2, BandPass(kQ, 3));
  ExpectBayerYFilter(3, BandPass(kQ, 4));
  // Colour space 0 takes the first two filters.
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Register(kCamYFilter + i), Tap(BandPass(kP, 2) + 8, i));
    EXPECT_EQ(Register(kCamYFilter + kFilterStride + i), Tap(BandPass(kQ, 2) + 8, i));
  }
  EXPECT_EQ(Register(kCamYThd), Record(BandPass(kP, 2) + 32));
  EXPECT_EQ(Register(kCamYThd + 1), Record(BandPass(kQ, 2) + 32));
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Register(kHiirCoef + i), Tap(IIR(kH, 1) + 8, i));
    EXPECT_EQ(Register(kViirCoef + i), Tap(IIR(kV, 1) + 8, i));
  }
  EXPECT_EQ(Register(kHiirThd), Record(IIR(kH, 1) + 20));
  EXPECT_EQ(Register(kViirThd), Record(IIR(kV, 1) + 20));
  // The horizontal band: its four taps in each of the four rows, its threshold four times.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(Register(kHorzCoef + i), Tap(kHorizontal + 8, i % 4));
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Register(kHorzThd + i), Record(kHorizontal + 16) & 0xFFFF);
  }
  // The colour coefficients and the whole table (its last word is the data port's last write).
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Register(kBayerYCsc + i), Tap(20, i));
  EXPECT_EQ(Register(kLutData), Record(kLut + 4 * 256) & 0x1FFFF);
  // The frame's metadata asks for no tuned clip thresholds: all stay unclipped.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Register(kHorzClip + i) & 0xFFFF, 0xFF9Cu);
  EXPECT_EQ(Register(kCamYClip) & 0xFFFF, 0xFF9Cu);
  EXPECT_EQ(Register(kBayerYClip) & 0xFFFF, 0xFF9Cu);
}

TEST_F(FEStatAF, AGainAboveTheCapOrOutsideEveryBandChoosesAsTheRulesSay) {
  // Gains of 255.0 each are capped at the default 16.0 (4096), which band 5 of P holds at its
  // minimum and band 4 of H at its maximum.
  OnlyBand(kP, 56, 5, 4096, 5000);
  OnlyBand(kH, 44, 4, 1000, 4096);
  EXPECT_EQ(Step("fsafcfg", kTuned, Gains(0xFFFF, 0xFFFF, 0xFFFF)), Bands(5, 5, 4, 6, 7));
  // A gain that no band holds takes band 0 of each table.
  EXPECT_EQ(Step("fsafcfg", kTuned, kUnity), Bands(0, 0, 0, 1, 2));
  ExpectBayerYFilter(0, BandPass(kP, 0));
  ExpectBayerYFilter(3, BandPass(kQ, 2));
}

TEST_F(FEStatAF, BandsSixAndSevenKeepTheLastFiltersOnTheLastBandOfTableQ) {
  OnlyBand(kP, 56, 6, 256, 256);
  EXPECT_EQ(Step("fsafcfg", kTuned, kUnity), Bands(6, 6, 0, 7, 7));
  ExpectBayerYFilter(1, BandPass(kQ, 6));
  ExpectBayerYFilter(2, BandPass(kQ, 7));
  ExpectBayerYFilter(3, BandPass(kQ, 7));
  OnlyBand(kP, 56, 7, 256, 256);
  EXPECT_EQ(Step("fsafcfg", kTuned, kUnity), Bands(7, 7, 0, 7, 7));
  ExpectBayerYFilter(0, BandPass(kP, 7));
  ExpectBayerYFilter(1, BandPass(kQ, 7));
  ExpectBayerYFilter(3, BandPass(kQ, 7));
}

TEST_F(FEStatAF, TheOverridePassesTheCentreTapInTheFirstTwoFilters) {
  OnlyBand(kP, 56, 1, 256, 256);
  EXPECT_EQ(Step("fsafcfg", kTunedQuadrane, kUnity), Bands(1, 1, 0, 2, 3));
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t filter = kBayerYFilter + kFilterStride * k;
    EXPECT_EQ(Register(filter), 8192u);
    for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(Register(filter + i), 0u);
    EXPECT_EQ(Register(filter + kVerticalTaps), 0u);
    EXPECT_EQ(Register(filter + kVerticalTaps + 1), 1u);
    EXPECT_EQ(Register(filter + kVerticalTaps + 2), 0u);
    EXPECT_EQ(Register(kBayerYThd + k), 0u);
  }
  // Filters 2 and 3 and colour space 0 keep the tuned bands.
  ExpectBayerYFilter(2, BandPass(kQ, 2));
  ExpectBayerYFilter(3, BandPass(kQ, 3));
  EXPECT_EQ(Register(kCamYFilter), Tap(BandPass(kP, 1) + 8, 0));
}

TEST_F(FEStatAF, TheDefaultConfigurationLeavesTheFirstFiltersAndTheIIRAsTheyWere) {
  OnlyBand(kP, 56, 1, 256, 256);
  OnlyBand(kH, 44, 3, 256, 256);
  ASSERT_EQ(Step("fsafcfg", kTuned, kUnity), Bands(1, 1, 3, 2, 3));
  // The default set-up clears the band bytes and programs filters 2 and 3 only.
  EXPECT_EQ(Step("fsafcfg", kDefault, kUnity), 0u);
  ExpectBayerYFilter(0, BandPass(kP, 1));
  ExpectBayerYFilter(1, BandPass(kQ, 1));
  EXPECT_EQ(Register(kHiirCoef), Tap(IIR(kH, 3) + 8, 0));
  const uint32_t f2 = kBayerYFilter + 2 * kFilterStride, f3 = f2 + kFilterStride;
  EXPECT_EQ(Register(f2), 0u);
  EXPECT_EQ(Register(f2 + 1), 0xE000u);  // -8,192.
  EXPECT_EQ(Register(f2 + kVerticalTaps + 1), 2u);
  EXPECT_EQ(Register(f3), 16384u);
  EXPECT_EQ(Register(f3 + 1), 8192u);
  EXPECT_EQ(Register(f3 + kVerticalTaps + 2), 7u);
  EXPECT_EQ(Register(kBayerYThd + 2), 0u);
  EXPECT_EQ(Register(kBayerYThd + 3), 0u);
  EXPECT_EQ(Register(kBayerYClip) & 0xFFFF, 0xFF9Cu);
  EXPECT_EQ(Register(kLutData), Record(kLut + 4 * 256) & 0x1FFFF);
}

TEST_F(FEStatAF, WithoutTheTuningServiceOnlyTheBandBytesAndTheInputAreSet) {
  OnlyBand(kP, 56, 1, 256, 256);
  ASSERT_EQ(Step("fsafcfg", kTuned, kUnity), Bands(1, 1, 0, 2, 3));
  const uint32_t f2 = kBayerYFilter + 2 * kFilterStride;
  const uint32_t before = Register(f2);
  EXPECT_EQ(Step("fsafcfg", kNoService, kUnity), 0u);
  EXPECT_EQ(Register(f2), before);
  ExpectBayerYFilter(0, BandPass(kP, 1));
}

}  // namespace
