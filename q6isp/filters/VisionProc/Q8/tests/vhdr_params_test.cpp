// The video-HDR vision pipe's parameters against closed forms worked out apart from the code:
// black-level gain and offset, inverted radial gains, the two square-root curves and the ratio
// between them, the fixed noise-filter tables, and what the noise model is asked for a frame.
#include "q6isp/filters/VisionProc/Q8/vhdr_params.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"

namespace {

using q6isp::sMetaData;

// Since 1/1.0 is 1.0, these gains come through the inversion unchanged and leave the other
// parameters to be tested alone.
std::array<uint16_t, sVHDRVisPipeParam::kRadialGains> UnitGains() {
  std::array<uint16_t, sVHDRVisPipeParam::kRadialGains> gains{};
  gains.fill(4096);
  return gains;
}

/// A frame with black level `black` and exposure ratio (10 ms × gain) / (10 ms × 1.0).
std::unique_ptr<sMetaData> Frame(uint16_t black, uint16_t gain) {
  auto meta = std::make_unique<sMetaData>();
  meta->head.blackLevel = static_cast<int16_t>(black);
  // The record is read out as a copy, so the changes count only once AERecordSet writes them back.
  q6isp::sAEMetaData ae = q6isp::AERecordOf(meta->exposure);
  ae.exposure = 10'000;
  // The two exposure times are equal, so the ratio is the gain over 0x100: 0x400 gives 4.0.
  ae.analogGain = gain;
  ae.sifrExposure = 10'000;
  ae.sifrAnalogGain = 0x100;
  q6isp::AERecordSet(meta->exposure, ae);
  return meta;
}

/// trunc(√min(r·x, 1) × 4095) at x = min(1024 k, 65535) / 65536 (black level 0), in double
/// precision: the last point falls just short of 1.
uint16_t CurveAt(size_t k, double ratio) {
  // Point 16 lies at 16384 / 65536 = 0.25. Point 64 would be 65536 and is held at 65535, so at
  // ratio 1 the curve ends at 4094 and not 4095.
  const double x = std::min(1024.0 * static_cast<double>(k), 65535.0) / 65536;
  return static_cast<uint16_t>(std::sqrt(std::min(ratio * x, 1.0)) * 4095);
}

TEST(VHDRParams, BlackLevelGivesTheGainAndOffsetOfTheCorrection) {
  struct Case {
    uint16_t black, gain;
    uint32_t offset;
  };
  // gain = trunc(65535 / (65535 - black) × 4096), offset = -black mod 2^17.
  for (const Case& c : {Case{0, 4096, 0}, Case{4096, 4369, 126976}, Case{64, 4100, 131008}}) {
    sVHDRVisPipeParam p{};
    vhdr::Init(p, *Frame(c.black, 0x100), 3, UnitGains());
    EXPECT_EQ(p.ygocGain, c.gain) << c.black;
    EXPECT_EQ(p.ygocOffset, c.offset) << c.black;
    EXPECT_EQ(p.ygoc16, (std::array<uint16_t, 2>{0, 65535}));
  }
}

// The inverse in 4.12 is 4096 × 4096 / gain, so 8192 becomes 2048 and 2048 becomes 8192. A gain of
// 1 would give 16777216, far beyond 16 bits, and a gain of 0 has no inverse, so both need their
// own rule.
TEST(VHDRParams, RadialGainsAreInvertedInFourTwelve) {
  auto gains = UnitGains();
  gains[0] = 8192;  // 2.0 -> 0.5
  gains[1] = 0;     // none -> 1.0
  gains[2] = 1;     // past 16.0: saturated
  gains[3] = 2048;  // 0.5 -> 2.0
  sVHDRVisPipeParam p{};
  // The scale is 5 here and 3 in the other tests, so a fixed value in place of the argument would
  // show.
  vhdr::Init(p, *Frame(0, 0x100), 5, gains);
  EXPECT_EQ(p.rvcRadialScale, 5);
  EXPECT_EQ(p.rvcRadialGains[0], 2048);
  EXPECT_EQ(p.rvcRadialGains[1], 4096);
  EXPECT_EQ(p.rvcRadialGains[2], 65535);
  EXPECT_EQ(p.rvcRadialGains[3], 8192);
  // Index 256 is the last of the 257 entries, which a loop over 256 would miss.
  EXPECT_EQ(p.rvcRadialGains[256], 4096);
}

// Init is given a frame of ratio 1 and FrameUpdate one of ratio 4 on the same parameters, which
// separates what is set once from what follows the frame.
TEST(VHDRParams, TheSecondCurveIsTheFirstScaledByTheExposureRatio) {
  sVHDRVisPipeParam p{};
  vhdr::Init(p, *Frame(0, 0x100), 3, UnitGains());
  EXPECT_EQ(p.exposureRatio, 1.0f);
  EXPECT_EQ(p.globalCurves[1], p.globalCurves[0]);
  for (size_t k = 0; k < sVHDRVisPipeParam::kCurvePoints; ++k) {
    EXPECT_EQ(p.globalCurves[0][k], CurveAt(k, 1.0)) << k;
  }
  // Gain 4.0 against the SIFR exposure's 1.0: only curve 1 is redone, reaching 4095 at x = 0.25.
  const auto first = p.globalCurves[0];
  (void)vhdr::FrameUpdate(p, *Frame(0, 0x400));
  EXPECT_EQ(p.exposureRatio, 4.0f);
  // Compared with a copy taken before the update, so that any change to curve 0 shows, not just a
  // wrong shape.
  EXPECT_EQ(p.globalCurves[0], first);
  for (size_t k = 0; k < sVHDRVisPipeParam::kCurvePoints; ++k) {
    EXPECT_EQ(p.globalCurves[1][k], CurveAt(k, 4.0)) << k;
  }
  // Point 15 has x = 0.234375, so 4x = 0.9375 and the curve gives 3964; at point 16, 4x is exactly
  // 1 and the curve saturates.
  EXPECT_LT(p.globalCurves[1][15], 4095);
  EXPECT_EQ(p.globalCurves[1][16], 4095);
}

TEST(VHDRParams, FixedNoiseFilterTablesAndTheFrameOwnSettings) {
  sVHDRVisPipeParam p{};
  auto meta = Frame(0, 0x100);
  // The expected 1008 × 756 further down is a quarter of this size in each direction.
  meta->visionInput.width = 4032;
  meta->visionInput.height = 3024;
  meta->visionInput.exposureFlag[1] = 1;
  vhdr::Init(p, *meta, 3, UnitGains());
  (void)vhdr::FrameUpdate(p, *meta);
  EXPECT_EQ(p.lumaCoefficients, (std::array<uint8_t, 3>{3, 11, 1}));
  EXPECT_EQ(p.vnfConfig, (std::array<uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(p.vnfParam16, (std::array<uint16_t, 4>{0, 0, 0, 4095}));
  const uint16_t dotHead[] = {8, 8, 9, 9, 9, 9, 10};
  for (size_t i = 0; i < std::size(dotHead); ++i) EXPECT_EQ(p.vnfDotTable[i], dotHead[i]) << i;
  EXPECT_EQ(p.vnfDotTable[30], 16);
  EXPECT_EQ(p.vnfDotTable[32], 16);
  // With index 7 as row 2, column 3, the rows are five long: 12 is the middle of the kernel, and 0
  // and 24 are opposite corners with equal words. Bit 31 is set in all the words checked, even
  // where the rest is 0.
  EXPECT_EQ(p.vnfLumaKernel[0], 0x8000'0001u);
  EXPECT_EQ(p.vnfLumaKernel[7], 0x8000'0005u);  // row 2, column 3
  EXPECT_EQ(p.vnfLumaKernel[12], 0x8000'0000u);
  EXPECT_EQ(p.vnfLumaKernel[24], 0x8000'0001u);
  EXPECT_EQ(p.rvcWidth, 1008);
  EXPECT_EQ(p.rvcHeight, 756);
  EXPECT_EQ(p.rvc8, (std::array<uint8_t, 2>{63, 127}));
  EXPECT_EQ(p.initialised, 1);

  std::array<uint32_t, sVHDRVisPipeParam::kNoisePoints> values{};
  // These values tell cutting from rounding: entry 1 is 31, which divided by 16 and cut gives 1
  // but rounded would give 2.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(16 * i + 15);
  vhdr::StdTableSet(p, values);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(p.vnfStdTable[i], i) << i;
}

// The gain words all differ, so two fields exchanged on the way into the query would fail a check.
TEST(VHDRParams, TheNoiseModelIsAskedWithTheFramesOwnGainWords) {
  auto meta = Frame(0, 0x200);
  q6isp::sAEMetaData ae = q6isp::AERecordOf(meta->exposure);
  ae.digitalGain = 0x110;
  q6isp::AERecordSet(meta->exposure, ae);
  meta->visionInput.sensorId = 0x343;
  meta->visionInput.hdr = 1;
  // This is flag 0, whereas the test above sets flag 1; the query's exposureFlag must follow this
  // one.
  meta->visionInput.exposureFlag[0] = 1;
  meta->history.noiseModelGain = 0x180;
  meta->history.rangeExpansionGain = 0x140;
  meta->toneShading.exposureGainE = 0x400;
  sVHDRVisPipeParam p{};
  vhdr::Init(p, *meta, 3, UnitGains());
  const vhdr::NoiseQuery q = vhdr::FrameUpdate(p, *meta);
  EXPECT_EQ(q.sensorId, 0x343u);
  EXPECT_TRUE(q.exposureFlag);
  EXPECT_TRUE(q.hdr);
  EXPECT_EQ(q.noiseModelGain, 0x180);
  EXPECT_EQ(q.gainA, 0x200);
  EXPECT_EQ(q.gainB, 0x110);
  EXPECT_EQ(q.rangeExpansionGain, 0x140);
  EXPECT_EQ(q.exposureRatioRequest, 0x400);

  // The same parameters are used for a second frame, so a flag kept over from the first would be
  // caught.
  meta->visionInput.exposureFlag[0] = 0;
  meta->visionInput.hdr = 0;
  const vhdr::NoiseQuery plain = vhdr::FrameUpdate(p, *meta);
  EXPECT_FALSE(plain.exposureFlag);
  EXPECT_FALSE(plain.hdr);
}

}  // namespace
