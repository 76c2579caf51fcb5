// The sensor limits, the gain splits and the vertical-blank margin, against values worked out by
// hand from the rules (the IMX354's mode 4 where a sensor is needed: line 4616, 13.19935 µs).
#include "q6isp/filters/IC/exposure_limits.h"

#include <gtest/gtest.h>

namespace q6isp::ic_exposure {
namespace {

/// A sensor whose shutter steps are whole lines and whose gains step by 1/4.
class FakeTiming final : public SensorTiming {
 public:
  uint32_t CoarseIntegrationMargin() override { return 10; }
  uint32_t ShutterValue(uint32_t exposure) override { return exposure - exposure % kLine; }
  uint16_t AnalogGain(uint16_t gain) override { return gain - gain % 0x40; }
  uint32_t SplitPDLineLength() override { return 2 * kLine; }
  uint32_t CurrentLineLength() override { return kLine; }
  uint32_t MinExposure(unsigned) override { return 100; }
  uint32_t MaxExposure(unsigned) override { return 1'000'000; }

  static constexpr uint32_t kLine = 4616;
};

struct LimitsTest : testing::Test {
  FakeTiming sensor;
  Limits limits{.sensor = &sensor, .lineLength = FakeTiming::kLine, .maxAnalogGain = 0x800};
};

TEST_F(LimitsTest, ExposureIsCappedQuantisedAndRaised) {
  struct Case {
    uint32_t exposure;
    uint16_t gain;
    uint32_t frameLength;
    bool compensate;
    uint32_t wantExposure;
    uint16_t wantGain;
  };
  const Case cases[] = {
      // The manual command passes no frame length: 6,500 µs at 349,714,284 Hz, 492 lines.
      {2'273'142, 0x100, 0, true, 492 * 4616, 0x100},
      // (1264 - 10) lines at most; the gain takes what the exposure lost, rounded.
      {10'000'000, 0x100, 1264, true, 1254 * 4616, 442},
      {10'000'000, 0x100, 1264, false, 1254 * 4616, 0x100},
      {10'000'000, 0xF000, 1264, true, 1254 * 4616, 0xFFFF},
      // Below one line the minimum holds; the gain never falls below unity.
      {50, 0x100, 1264, true, 100, 0x100},
      // A frame shorter than the margin leaves no integration but the minimum.
      {5000, 0x100, 5, false, 100, 0x100},
  };
  for (const Case& c : cases) {
    uint32_t exposure = c.exposure;
    uint16_t gain = c.gain;
    AdjustExposureHelper(limits, &exposure, &gain, c.frameLength, c.compensate, 0x12, false);
    EXPECT_EQ(exposure, c.wantExposure) << c.exposure;
    EXPECT_EQ(gain, c.wantGain) << c.exposure;
  }
}

TEST_F(LimitsTest, NothingToClampStaysUntouchedAndSplitPDUsesItsLine) {
  uint32_t exposure = 0;
  uint16_t gain = 0;
  AdjustExposureHelper(limits, &exposure, &gain, 1264, true, 0, false);
  EXPECT_EQ(exposure, 0u);
  EXPECT_EQ(gain, 0);
  // The split readout's line is twice as long: 1254 lines of 9232 ticks.
  exposure = 20'000'000;
  gain = 0x100;
  AdjustExposureHelper(limits, &exposure, &gain, 1264, false, 2, true);
  EXPECT_EQ(exposure, 11'576'928u);
}

TEST_F(LimitsTest, ProjectorStrobesRaiseTheMinimum) {
  limits.projectorStrobe = true;
  limits.projectorMinExposure = 9000;
  EXPECT_EQ(MinExposure(limits, 0), 9000u);
  EXPECT_EQ(AdjustExposure(limits, 50, 1264), 9000u);
  limits.projectorStrobe = false;
  EXPECT_EQ(AdjustExposure(limits, 50, 1264), 100u);
  EXPECT_EQ(MaxExposure(Limits{}, 0), 0u);
}

TEST_F(LimitsTest, AZeroExposureAfterQuantisingLeavesUnityGain) {
  // A sensor whose minimum is 0 and whose shutter rounds a short exposure to 0.
  struct ZeroMinimum final : SensorTiming {
    uint32_t CoarseIntegrationMargin() override { return 0; }
    uint32_t ShutterValue(uint32_t) override { return 0; }
    uint16_t AnalogGain(uint16_t gain) override { return gain; }
    uint32_t SplitPDLineLength() override { return 0; }
    uint32_t CurrentLineLength() override { return 0; }
    uint32_t MinExposure(unsigned) override { return 0; }
    uint32_t MaxExposure(unsigned) override { return 0; }
  } zero;
  Limits none{.sensor = &zero, .lineLength = 4616, .maxAnalogGain = 0x800};
  uint32_t exposure = 10;
  uint16_t gain = 0x300;
  AdjustExposureHelper(none, &exposure, &gain, 0, true, 2, false);
  EXPECT_EQ(exposure, 0u);
  EXPECT_EQ(gain, 0x100);
}

TEST_F(LimitsTest, GainsSplitOverTheThreeStages) {
  struct Case {
    uint16_t a, s, t, minimumSecond;
    float ceiling;
    uint32_t maxIsp;
    uint16_t wantA, wantS, wantT;
  };
  const Case cases[] = {
      {0x200, 0x100, 0x100, 0, 0.0F, 0x10000, 0x200, 0x100, 0x100},
      // Above 8x the second stage takes the excess.
      {0x1000, 0x100, 0x100, 0, 0.0F, 0x10000, 0x800, 0x200, 0x100},
      // A ceiling of 2.0 lowers the analogue limit.
      {0x400, 0x100, 0x100, 0, 2.0F, 0x10000, 0x200, 0x200, 0x100},
      // The second stage is raised to its minimum out of the analogue gain.
      {0x400, 0x100, 0x100, 0x200, 0.0F, 0x10000, 0x200, 0x200, 0x100},
      {0x100, 0x100, 0x100, 0x300, 0.0F, 0x10000, 0x100, 0x100, 0x100},
      // Quantising 0x1F0 to 0x1C0 moves the rest into the second stage.
      {0x1F0, 0x100, 0x100, 0, 0.0F, 0x10000, 0x1C0, 0x11B, 0x100},
      // A second stage above M - 1 passes its excess on to the third.
      {0x4000, 0x100, 0x100, 0, 0.0F, 0x200, 0x800, 0x1FF, 0x402},
      // The third stage takes what is left without a limit of its own, saturated, not wrapped:
      // 8,192 × 128 = 1,048,576 would wrap to 0.
      {0xFFFF, 0x100, 0x8000, 0, 0.0F, 0x101, 0x800, 0x100, 0xFFFF},
      // Stages below unity count as unity.
      {0, 0, 0, 0, 0.0F, 0x10000, 0x100, 0x100, 0x100},
  };
  for (const Case& c : cases) {
    limits.maxIspGain = c.maxIsp;
    uint16_t a = c.a, s = c.s, t = c.t;
    AdjustAEGainsHelper(limits, &a, &s, &t, c.minimumSecond, c.ceiling);
    EXPECT_EQ(a, c.wantA) << c.a;
    EXPECT_EQ(s, c.wantS) << c.a;
    EXPECT_EQ(t, c.wantT) << c.a;
  }
}

TEST_F(LimitsTest, TheCoreLineCapsAnyPositiveOverrideAtUnityOrAbove) {
  struct Case {
    float override;
    uint16_t wantClassicA, wantClassicS, wantCoreA, wantCoreS;
  };
  // A request of 4x: a cap moves the rest into the ISP gain (x 1024 / cap, rounded).
  const Case cases[] = {
      // None: the classic line ignores factors up to 1.0, the core line only 0 and below.
      {0.0F, 0x400, 0x100, 0x400, 0x100},
      {-1.0F, 0x400, 0x100, 0x400, 0x100},
      // 0.5 caps the core line at 1.0x, never below.
      {0.5F, 0x400, 0x100, 0x100, 0x400},
      {1.0F, 0x400, 0x100, 0x100, 0x400},
      // 2.0 caps both.
      {2.0F, 0x200, 0x200, 0x200, 0x200},
  };
  for (const Case& c : cases) {
    uint16_t a = 0x400, s = 0x100, t = 0x100;
    AdjustAEGainsHelper(limits, &a, &s, &t, 0, c.override);
    EXPECT_EQ(a, c.wantClassicA) << c.override;
    EXPECT_EQ(s, c.wantClassicS) << c.override;
    Limits core = limits;
    core.rules = &kCoreRules;
    a = 0x400, s = 0x100, t = 0x100;
    AdjustAEGainsHelper(core, &a, &s, &t, 0, c.override);
    EXPECT_EQ(a, c.wantCoreA) << c.override;
    EXPECT_EQ(s, c.wantCoreS) << c.override;
    EXPECT_EQ(t, 0x100) << c.override;
  }
}

TEST_F(LimitsTest, TheCoreLineCompensatesUpTo240xAndBoundsAnEmptyExposure) {
  Limits core = limits;
  core.rules = &kCoreRules;
  // 10,000,000 ticks cut to 1,254 lines of 4,616: 40,960 x 10,000,000 / 5,788,464 = 70,761.
  uint32_t exposure = 10'000'000;
  uint16_t gain = 0xA000;
  AdjustExposureHelper(core, &exposure, &gain, 1264, true, 2, false);
  EXPECT_EQ(exposure, 1254u * 4616);
  EXPECT_EQ(gain, 61440);
  exposure = 10'000'000;
  gain = 0xA000;
  AdjustExposureHelper(limits, &exposure, &gain, 1264, true, 2, false);
  EXPECT_EQ(gain, 0xFFFF);
  // The core line's flag word is not read: nothing at all still gets the minimum and unity.
  exposure = 0;
  gain = 0;
  AdjustExposureHelper(core, &exposure, &gain, 1264, true, 0, false);
  EXPECT_EQ(exposure, 100u);
  EXPECT_EQ(gain, 0x100);
}

TEST_F(LimitsTest, AZeroAnalogueLimitDividesToNothing) {
  limits.maxAnalogGain = 0;
  uint16_t a = 0x400, s = 0x100, t = 0x100;
  AdjustAEGainsHelper(limits, &a, &s, &t, 0, 0.0F);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(s, 0);
  const CompensationGains split = SplitCompensation(limits, 0x400);
  EXPECT_EQ(split.analog, 0);
  EXPECT_EQ(split.isp, 0);
  EXPECT_EQ(split.digital, 0x100);
}

TEST_F(LimitsTest, CompensationSplitsAnalogueFirst) {
  struct Case {
    uint32_t compensation, maxIsp;
    CompensationGains want;
  };
  const Case cases[] = {
      {0x600, 0x10000, {0x600, 0x100, 0x100}},
      {0x1000, 0x10000, {0x800, 0x200, 0x100}},
      {0x4000, 0x200, {0x800, 0x1FF, 0x402}},
  };
  for (const Case& c : cases) {
    limits.maxIspGain = c.maxIsp;
    const CompensationGains got = SplitCompensation(limits, c.compensation);
    EXPECT_EQ(got.analog, c.want.analog) << c.compensation;
    EXPECT_EQ(got.isp, c.want.isp) << c.compensation;
    EXPECT_EQ(got.digital, c.want.digital) << c.compensation;
  }
}

TEST_F(LimitsTest, AContextSwitchKeepsTheTotalInWholeFlickerPeriods) {
  // 50 Hz mains at 349,714,284 Hz: a period of 3,497,142 clocks. The fake's shutter keeps whole
  // lines, so the periods are taken from a line-exact clock.
  struct Exact final : SensorTiming {
    uint32_t CoarseIntegrationMargin() override { return 0; }
    uint32_t ShutterValue(uint32_t e) override { return e; }
    uint16_t AnalogGain(uint16_t gain) override { return gain; }
    uint32_t SplitPDLineLength() override { return 0; }
    uint32_t CurrentLineLength() override { return 0; }
    uint32_t MinExposure(unsigned) override { return 0; }
    uint32_t MaxExposure(unsigned) override { return 0; }
  } exact;
  ContextConversion in{.oldClock = 349'714'284,
                       .newClock = 349'714'284,
                       .newLineLength = 4616,
                       .newFrameLength = 2000,
                       .flicker = 50 << 16};
  constexpr uint32_t kPeriod = 3'497'142;
  struct Case {
    uint32_t exposure;
    uint32_t wantExposure;
    uint16_t wantGain;
  };
  const Case cases[] = {
      {6'644'571, kPeriod, 486},        // 1.9 periods: one, the gain makes up the rest
      {6'976'799, 2 * kPeriod, 0x100},  // 1.995 periods: two within the tolerance
      {3'000'000, 3'000'000, 0x100},    // below one period it stays
  };
  for (const Case& c : cases) {
    in.exposure = c.exposure;
    const ContextExposure out = ConvertForContext(in, &exact, 0);
    EXPECT_EQ(out.exposure, c.wantExposure) << c.exposure;
    EXPECT_EQ(out.analogGain, c.wantGain) << c.exposure;
    EXPECT_EQ(out.frameLength, 2000u);
  }
  // On the way to quad full resolution the frame length follows the total, within 1-2 frames.
  in.direction = ContextConversion::Direction::kToQuadFullRes;
  in.exposure = 3'000'000;
  in.flicker = 0;
  EXPECT_EQ(ConvertForContext(in, &exact, 0).frameLength, 2000u);
  in.exposure = 12'000'000;
  EXPECT_EQ(ConvertForContext(in, &exact, 0).frameLength, 2600u);  // 12,000,000 / 4616
  in.exposure = 30'000'000;
  EXPECT_EQ(ConvertForContext(in, &exact, 0).frameLength, 4000u);
  // A zero clock gives zeros, not a trap.
  in.oldClock = 0;
  EXPECT_EQ(ConvertForContext(in, &exact, 0).exposure, 0u);
}

TEST(VBlankMargin, CountsFromTheRightSyncAndNeverGoesNegative) {
  struct Case {
    bool frameStartTiming, fallingSeen, latchOverride, sifrSkipBelowOne;
    int64_t sinceRising, sinceFalling;
    uint32_t want;
  };
  // 94 lines of blank minus the latch line and 2: 91 × 13.19935 = 1201 µs.
  const Case cases[] = {
      {false, true, false, false, 15'543, 100, 1101},
      {false, false, false, false, 5'000, 0, 11'644},  // before the readout ends
      {false, true, false, false, 31'443, 16'000, 0},  // past the latch
      {true, true, false, false, 1'000, 0, 15'644},    // over the whole frame length
      {false, true, true, false, 15'543, 100, 16'438},
      {false, true, false, true, 15'543, 100, 8'822},
  };
  for (const Case& c : cases) {
    const MarginInputs in{.frameStartTiming = c.frameStartTiming,
                          .fallingSeen = c.fallingSeen,
                          .sinceRisingUs = c.sinceRising,
                          .sinceFallingUs = c.sinceFalling,
                          .lineTimeUs = 13.19935F,
                          .outputHeight = 1170,
                          .frameLength = 1264,
                          .latchLine = 1,
                          .latchWindowOverride = c.latchOverride,
                          .sifrSkipBelowOne = c.sifrSkipBelowOne};
    EXPECT_EQ(VBlankMarginUs(in), c.want) << c.sinceRising << " " << c.sinceFalling;
  }
}

}  // namespace
}  // namespace q6isp::ic_exposure
