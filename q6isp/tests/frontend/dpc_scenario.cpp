// The defect-pixel filter of channel 0. The scenario plays algorithm control, which sends one
// DPC statistics buffer a frame, and the consumer of the settings buffers. The noise model is
// flat at σ = 4.0; the expected curves, coefficients and words are worked out here from the
// settings' rules and the buffer layout, apart from the filter.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;

// The statistics record: byte offsets of its fields.
constexpr uint64_t kLux = 4, kIntegrationUs = 12, kAnalog = 20, kDigital = 22, kIsp = 24,
                   kWhiteLevel = 26, kFrame = 28, kWhiteBalance = 36, kCombined = 47,
                   kFirstPixel = 56, kSensorMode = 6, kLines = 8, kThirdExposure = 16,
                   kNoiseMode = 44, kNoiseModelFlag = 46, kSensorConfig = 50, kTuningId = 52;

// The settings buffer: the static entries, then the settings record at 2,052.
constexpr uint64_t kSettings = 2052;
constexpr uint64_t kCount = kSettings, kControl = kSettings + 4;
constexpr uint64_t Curve(uint64_t group, uint64_t plane, uint64_t point) {
  return kSettings + 12 + 264 * group + 66 * plane + 2 * point;
}
constexpr uint64_t kPA = kSettings + 1596, kPB = kSettings + 1600, kPC = kSettings + 1604,
                   kLimits = kSettings + 1608;
constexpr uint64_t Coefficient(uint64_t plane, uint64_t position) {
  return kSettings + 1616 + 48 * plane + 2 * position;
}
constexpr uint64_t Seventh(uint64_t plane, uint64_t point) {
  return kSettings + 1808 + 66 * plane + 2 * point;
}
constexpr uint64_t kQ = kSettings + 2072, kFrameOut = 4132;

// The two blends' kernels at their ends: P0 (a, b), P1 (a, b), and P2.
constexpr std::array<int32_t, 24> kP0a = {-5461, -5461, -5461, -5461, -5461, -5461, 27307, 10923,
                                          27307, -5461, -5461, 10923, 10923, -5461, -5461, 27307,
                                          10923, 27307, -5461, -5461, -5461, -5461, -5461, -5461};
constexpr std::array<int32_t, 24> kP1a = {-2731, -2731, -2731, -2731, -2731, -2731, 21845, 5461,
                                          21845, -2731, -2731, 5461,  5461,  -2731, -2731, 21845,
                                          5461,  21845, -2731, -2731, -2731, -2731, -2731, -2731};
constexpr std::array<int32_t, 24> kP1b = {5461,  -5461, 10923, -5461, 5461,  -5461, 0,     10923,
                                          0,     -5461, 10923, 10923, 10923, 10923, -5461, 0,
                                          10923, 0,     -5461, 5461,  -5461, 10923, -5461, 5461};
constexpr std::array<int32_t, 24> kP2 = {8192, 0,    8192, 0, 0, 0, 0, 0,    0, 0,    8192, 0,
                                         0,    8192, 0,    0, 0, 0, 0, 8192, 0, 8192, 0,    8192};

/// A blended kernel value x scaled by the white-balance ratio r (256 = 1), as a u16 word.
constexpr uint64_t Scaled(int64_t x, int64_t ratio = 256) {
  const int64_t v = (ratio * x + 0x8000) >> 16;
  return static_cast<uint64_t>(v) & 0xFFFF;
}

struct Frame {
  int32_t number = 41;
  uint16_t analog = 256, digital = 256, isp = 256, whiteLevel = 256, lux = 100;
  uint32_t integrationUs = 10'000;
  std::array<uint16_t, 4> whiteBalance = {256, 256, 256, 256};
  bool combined = false;
  uint32_t firstPixel = 0;
};

class DPC : public drv_test::DriverScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("dpcnew", 0), 0u);
    ASSERT_EQ(Step("dpcstart"), 0u);
  }
  void Field(uint64_t offset, uint64_t size, uint64_t value) {
    ASSERT_EQ(Step("dpcrec", offset, size, value), 0u);
  }
  /// Sends the frame and takes its settings buffer.
  void Send(const Frame& frame) {
    Field(kFrame, 4, static_cast<uint32_t>(frame.number));
    Field(kAnalog, 2, frame.analog);
    Field(kDigital, 2, frame.digital);
    Field(kIsp, 2, frame.isp);
    Field(kWhiteLevel, 2, frame.whiteLevel);
    Field(kLux, 2, frame.lux);
    Field(kIntegrationUs, 4, frame.integrationUs);
    for (uint64_t i = 0; i < 4; ++i) Field(kWhiteBalance + 2 * i, 2, frame.whiteBalance[i]);
    Field(kCombined, 1, frame.combined);
    Field(kFirstPixel, 4, frame.firstPixel);
    ASSERT_EQ(Step("dpcframe"), 0u);
    board.RunFor(2ms);
    // One buffer of 4,136 bytes.
    ASSERT_EQ(Step("dpcdrain"), 1u | 4136u << 16);
  }
  uint64_t Word(uint64_t offset, uint64_t size = 4) { return Step("dpcword", offset, size); }
  uint64_t Half(uint64_t offset) { return Word(offset, 2); }
  uint64_t Byte(uint64_t offset) { return Word(offset, 1); }
};

TEST_F(DPC, AFrameGivesTheStaticEntriesAndTheSettingsAtTheNoiseOfItsGains) {
  // 600 entries: the buffer has room for 513, which are kept, with a warning.
  Step("dpcstat", 600, 0x1000);
  EXPECT_NE(log().find("DPC0: 600 static defect entries, the first 513 kept"), std::string::npos);
  Send(Frame{});
  for (uint64_t i : {0u, 1u, 300u, 512u}) EXPECT_EQ(Word(4 * i), 0x1000 + i) << i;
  EXPECT_EQ(Word(kCount), 513u);
  EXPECT_EQ(Word(kControl), 0x2157Eu);
  EXPECT_EQ(Word(kSettings + 8), 0u);
  // σ = 4.0 everywhere: (4σ + 0.5) = 16 and (5σ + 0.5) = 20 at every point of every plane.
  for (uint64_t plane = 0; plane < 4; ++plane) {
    for (uint64_t point : {0u, 1u, 2u, 3u, 16u, 32u}) {
      EXPECT_EQ(Half(Curve(0, plane, point)), 0u);
      EXPECT_EQ(Half(Curve(1, plane, point)), 1536u);  // Mode 1 at these gains.
      EXPECT_EQ(Half(Curve(2, plane, point)), 16u);
      EXPECT_EQ(Half(Curve(3, plane, point)), 0u);
      EXPECT_EQ(Half(Curve(4, plane, point)), 3584u);
      EXPECT_EQ(Half(Curve(5, plane, point)), 20u);
      EXPECT_EQ(Half(Seventh(plane, point)), point < 3 ? 0xFFFFu : 20u) << plane << " " << point;
    }
    EXPECT_EQ(Byte(kPA + plane), 5u);
    EXPECT_EQ(Byte(kPB + plane), 7u);
    EXPECT_EQ(Byte(kPC + plane), 1u);
    EXPECT_EQ(Half(kLimits + 2 * plane), 0xFFFFu);
  }
  for (uint64_t i = 0; i < 6; ++i) EXPECT_EQ(Byte(kQ + i), 15u);
  EXPECT_EQ(Byte(kQ + 6), 16u);
  EXPECT_EQ(Word(kFrameOut), 42u);
  // Analog gain 256 in normal light weighs P0 by (2048 − 256) / 7 = 256: P0 alone; unity
  // white balance keeps every ratio at 1.
  for (uint64_t k = 0; k < 24; ++k) EXPECT_EQ(Half(Coefficient(0, k)), Scaled(kP0a[k])) << k;

  // With the DPC-off property the corrections go: 0x21540.
  Step("dpcprop", 1152, 1);
  EXPECT_EQ(Step("dpcpread", 1152, 7), 1u);
  Send(Frame{});
  EXPECT_EQ(Word(kControl), 0x21540u);
}

TEST_F(DPC, TheThresholdsFollowTheNoiseBetweenItsFiveLevels) {
  // σ of 0, 8, 4, 4 and 20 at the levels 0, 256, 512, 768 and 1024: every bracket has a slope
  // of its own. At point 32k that is k up to 256, 8 − (k − 8) / 2 up to 512, 4 up to 768 and
  // 4 + 2 (k − 24) above.
  constexpr double kSigma[5] = {0, 8, 4, 4, 20};
  for (uint64_t level = 0; level < 5; ++level) {
    Step("dpcsigma", level, static_cast<uint64_t>(kSigma[level] * 65536));
  }
  Field(kNoiseMode, 2, 320);
  Field(kNoiseModelFlag, 1, 1);
  Field(kSensorConfig, 2, 0x55);
  Field(kTuningId, 4, 0x1234);
  Frame frame;
  frame.analog = 700;
  frame.digital = 300;
  frame.whiteLevel = 384;
  Send(frame);

  // The service is asked for the five levels at the analog gain and a digital gain of
  // 384 / 256 × 300 + 0.5 = 450.5, cut to 450.
  EXPECT_EQ(Step("dpcasked", 0), 0x1234u);
  EXPECT_EQ(Step("dpcasked", 1), 1u << 3 | 1u << 5);  // Precomputed allowed; per level.
  EXPECT_EQ(Step("dpcasked", 2), 0x55u);
  EXPECT_EQ(Step("dpcasked", 3), 700u);
  EXPECT_EQ(Step("dpcasked", 4), 450u);
  EXPECT_EQ(Step("dpcasked", 5), 384u);
  EXPECT_EQ(Step("dpcasked", 6), 320u);
  EXPECT_EQ(Step("dpcasked", 7), 5u);
  for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(Step("dpcasked", 8 + i), 256 * i) << i;

  for (uint64_t k = 0; k < 33; ++k) {
    const double x = 32.0 * k;
    const size_t j = x <= 256 ? 1 : x <= 512 ? 2 : x <= 768 ? 3 : 4;
    const double sigma =
        kSigma[j - 1] + (kSigma[j] - kSigma[j - 1]) * (x - 256.0 * (j - 1)) / 256.0;
    const auto rounded = [&](double m) { return static_cast<uint64_t>(m * sigma + 0.5); };
    for (uint64_t plane : {0u, 3u}) {
      EXPECT_EQ(Half(Curve(2, plane, k)), rounded(4)) << k;
      EXPECT_EQ(Half(Curve(5, plane, k)), rounded(5)) << k;
      EXPECT_EQ(Half(Seventh(plane, k)), k < 3 ? 0xFFFFu : rounded(5)) << k;
    }
  }
}

TEST_F(DPC, WithoutStaticEntriesTheControlWordIsTheDynamicOne) {
  Send(Frame{});
  EXPECT_EQ(Word(kCount), 0u);
  EXPECT_EQ(Word(kControl), 0x21578u);
  Step("dpcprop", 1152, 1);
  Send(Frame{});
  EXPECT_EQ(Word(kControl), 0x21540u);
  // Another property changes nothing, and its read leaves the answer as it was.
  Step("dpcprop", 1153, 0);
  Send(Frame{});
  EXPECT_EQ(Word(kControl), 0x21540u);
  EXPECT_EQ(Step("dpcpread", 1153, 7), 7u);
  Step("dpcprop", 1152, 0);
  Send(Frame{});
  EXPECT_EQ(Word(kControl), 0x21578u);
}

TEST_F(DPC, FramesMinusOneAndMinusTwoAreSentAsZero) {
  for (const int32_t number : {-2, -1, 0, 7}) {
    Frame frame;
    frame.number = number;
    Send(frame);
    EXPECT_EQ(Word(kFrameOut), number < 0 ? 0u : static_cast<uint64_t>(number) + 1) << number;
  }
}

struct Blend {
  const char* name;
  uint16_t analog, digital, isp, lux;
  /// Of the low kernel in 1/256, and the kernels: P1 low and P2 high, or P0 and P1.
  int32_t weight;
  bool lowLight;
};

TEST_F(DPC, TheKernelBlendFollowsTheGainsAndTheSceneLight) {
  constexpr Blend kCases[] = {
      {"digital gain 257", 256, 257, 256, 100, 255, true},
      {"digital gain 512", 256, 512, 256, 100, 0, true},
      // 2048 × 256 × 1025 >> 16 = 8,200.
      {"total gain 8,200", 2048, 256, 1025, 100, (16384 - 8200) >> 5, true},
      {"total gain 16,384", 4096, 256, 1024, 100, 0, true},
      {"lux 0 in low light", 256, 256, 256, 0, 0, true},
      {"lux 4 in low light", 256, 256, 256, 4, 204, true},
      {"analog gain below 1", 255, 256, 256, 100, 256, false},
      {"analog gain 8", 2048, 256, 256, 100, 0, false},
  };
  for (const Blend& c : kCases) {
    Frame frame;
    frame.analog = c.analog;
    frame.digital = c.digital;
    frame.isp = c.isp;
    frame.lux = c.lux;
    Send(frame);
    const auto& low = c.lowLight ? kP1a : kP0a;
    const auto& high = c.lowLight ? kP2 : kP1a;
    for (uint64_t k : {0u, 1u, 6u, 7u, 10u}) {
      const int64_t a =
          ((256 - c.weight) * int64_t{high[k]} + c.weight * int64_t{low[k]} + 128) >> 8;
      EXPECT_EQ(Half(Coefficient(0, k)), Scaled(a)) << c.name << " position " << k;
      EXPECT_EQ(Half(Coefficient(3, k)), Scaled(a)) << c.name << " position " << k;
    }
  }
}

TEST_F(DPC, TheDynamicModeRaisesTheFirstCurveAndTheModeBytes) {
  // Analog gain 6 is above what the default tuning corrects statically: mode 2.
  Frame frame;
  frame.analog = 1536;
  Send(frame);
  for (uint64_t plane = 0; plane < 4; ++plane) EXPECT_EQ(Byte(kPC + plane), 2u);
  const uint16_t kMode2[] = {1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1664, 1792,
                             1920, 2048, 2176, 2304, 2432, 2560, 2560, 2560, 2560, 2560, 2560,
                             2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560};
  for (uint64_t k = 0; k < 33; ++k) EXPECT_EQ(Half(Curve(1, 2, k)), kMode2[k]) << k;
}

TEST_F(DPC, WhiteBalanceRatiosScaleTheNeighboursOfOtherColours) {
  // g0 = 2 × g1: ratio 0 (g0 / g1) doubles, ratio 2 (g1 / g0) halves, ratio 1 (g3 / g1) stays.
  Frame frame;
  frame.analog = 2048;  // P1 alone.
  frame.whiteBalance = {512, 256, 256, 256};
  Send(frame);
  EXPECT_EQ(Half(Coefficient(0, 1)), Scaled(kP1a[1], 512));
  EXPECT_EQ(Half(Coefficient(0, 5)), Scaled(kP1a[5], 256));
  EXPECT_EQ(Half(Coefficient(1, 1)), Scaled(kP1b[1], 128));
  EXPECT_EQ(Half(Coefficient(1, 7)), Scaled(kP1b[7], 128));
  // A zero green gain zeroes what divides by it.
  frame.whiteBalance = {256, 0, 256, 256};
  Send(frame);
  EXPECT_EQ(Half(Coefficient(0, 1)), 0u);
  EXPECT_EQ(Half(Coefficient(0, 5)), 0u);
  EXPECT_EQ(Half(Coefficient(1, 1)), 0u);
  EXPECT_EQ(Half(Coefficient(0, 0)), Scaled(kP1a[0]));
}

TEST_F(DPC, CombinedPixelsReshapeTheKernelsByTheFirstPixel) {
  // P0's a-kernel: positions 1 and 3 are −5461, so E takes 3(−10922) >> 2 = −8192 at 1 and
  // −10922 >> 2 = −2731 at 3.
  Frame frame;
  frame.combined = true;
  for (const uint32_t firstPixel : {0u, 1u}) {
    frame.firstPixel = firstPixel;
    Send(frame);
    // P0's b-kernel has −10923 at both: F takes −21846 >> 2 = −5462 at 1 and
    // 3(−21846) >> 2 = −16385 at 3.
    if (firstPixel == 1) {
      // E and F as they are for planes 0 and 1, reversed for planes 3 and 2.
      EXPECT_EQ(Half(Coefficient(0, 1)), Scaled(-8192));
      EXPECT_EQ(Half(Coefficient(0, 3)), Scaled(-2731));
      EXPECT_EQ(Half(Coefficient(3, 22)), Scaled(-8192));
      EXPECT_EQ(Half(Coefficient(3, 20)), Scaled(-2731));
      EXPECT_EQ(Half(Coefficient(1, 1)), Scaled(-5462));
      EXPECT_EQ(Half(Coefficient(1, 3)), Scaled(-16385));
      EXPECT_EQ(Half(Coefficient(2, 22)), Scaled(-5462));
      EXPECT_EQ(Half(Coefficient(2, 20)), Scaled(-16385));
    } else {
      // Mirrored left to right for planes 0 and 1, top to bottom for planes 3 and 2.
      EXPECT_EQ(Half(Coefficient(0, 1)), Scaled(-2731));
      EXPECT_EQ(Half(Coefficient(0, 3)), Scaled(-8192));
      EXPECT_EQ(Half(Coefficient(3, 20)), Scaled(-8192));
      EXPECT_EQ(Half(Coefficient(3, 22)), Scaled(-2731));
      EXPECT_EQ(Half(Coefficient(1, 1)), Scaled(-16385));
      EXPECT_EQ(Half(Coefficient(1, 3)), Scaled(-5462));
      EXPECT_EQ(Half(Coefficient(2, 20)), Scaled(-5462));
      EXPECT_EQ(Half(Coefficient(2, 22)), Scaled(-16385));
    }
    // The inner corners sum to 4 × 27307: position 6 takes a fifth of it, 8 a twentieth, and
    // the mirror swaps them.
    const int32_t fifth = 4 * 27307 / 5, twentieth = 4 * 27307 / 20;
    EXPECT_EQ(Half(Coefficient(0, 6)), Scaled(firstPixel == 1 ? fifth : twentieth)) << firstPixel;
  }
}

TEST_F(DPC, TheFrameValuesAndTheCaptureInformationAreAnswered) {
  Field(kSensorMode, 2, 3);
  Field(kLines, 4, 1125);
  Field(kThirdExposure, 4, 77);
  Frame frame;
  frame.lux = 321;
  frame.analog = 300;
  Send(frame);
  ASSERT_EQ(Step("dpccmd", 6), 0u);
  EXPECT_EQ(Step("dpcans", 2, 2), 321u);
  EXPECT_EQ(Step("dpcans", 4, 2), 3u);
  EXPECT_EQ(Step("dpcans", 8, 4), 1125u);
  EXPECT_EQ(Step("dpcans", 12, 4), 77u);
  EXPECT_EQ(Step("dpcans", 16, 2), 300u);
  EXPECT_EQ(Step("dpcans", 18, 2), 256u);
  Step("dpccmd", 1, 0x1234, 0x5678);
  Step("dpccmd", 2, 0, 0);
  EXPECT_EQ(Step("dpcans", 4, 4), 0x1234u);
  EXPECT_EQ(Step("dpcans", 8, 4), 0x5678u);
  // Code 7 and codes past the table run nothing.
  Step("dpccmd", 7, 1, 1);
  Step("dpccmd", 26, 1, 1);
  Step("dpccmd", 2, 0, 0);
  EXPECT_EQ(Step("dpcans", 4, 4), 0x1234u);
}

TEST_F(DPC, EveryStatisticsBufferComesBackAndTheTaskKeepsAQuarterOfItsStack) {
  // The deepest path too: a full static table and combined pixels, mirrored.
  Step("dpcstat", 513, 1);
  for (int i = 0; i < 4; ++i) {
    Frame frame;
    frame.combined = i % 2 != 0;
    Send(frame);
  }
  // A buffer that ends before the record carries no frame: it comes back, and nothing is sent.
  ASSERT_EQ(Step("dpcshort"), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(Step("dpcdrain") & 0xFFFF, 0u);
  // Every statistics buffer is free; of the settings buffers the test holds the last.
  EXPECT_EQ(Step("dpcfree"), 2u | 1u << 8 | 1u << 16);
  Step("dpcstop");
  const std::string list = debug.Info("TaskPool");
  const std::optional<task_stacks::Task> task = task_stacks::Find(list, "DPC0");
  ASSERT_TRUE(task.has_value()) << list;
  EXPECT_EQ(task->asked, 5120u);
  if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used << " used";
  RecordProperty("DPC0_stack_used", std::to_string(task->used));
}

}  // namespace
