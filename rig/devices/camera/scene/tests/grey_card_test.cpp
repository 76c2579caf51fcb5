// The grey card against its formula, evaluated here sample by sample in exact integer arithmetic,
// and against the levels that the wide camera's configuration 8 gives at 10 ms and 1.0x.
#include "rig/devices/camera/scene/grey_card.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "rig/devices/camera/scene/board174_grey_card.h"

namespace rig::camera {
namespace {

using sensors::FrameExposure;

/// Configuration 8: 2112 x 1512; 10 ms is 8,016,000 pixel clocks at 801.6 MHz.
constexpr uint32_t kWidth = 2112, kHeight = 1512;
constexpr uint64_t kTenMilliseconds = 8'016'000;

/// The formula as written, with the board file's numbers spelt out.
uint16_t Expected(const FrameExposure& e, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  using u128 = unsigned __int128;
  const u128 m = (y % 2 == 0) ? (x % 2 == 0 ? 4 : 8) : (x % 2 == 0 ? 8 : 5);
  const u128 w1 = width - 1, h1 = height - 1;
  const u128 numerator =
      m * e.integration_clocks * 65'536 * e.digital_gain * (6 * w1 * h1 + x * h1 + y * w1);
  const u128 denominator = (u128{256 - e.analogue_code} << 37) * w1 * h1;
  const u128 p = 16 + numerator / denominator + ((7 * x + 13 * y + e.frame) & 3);
  return static_cast<uint16_t>(p < 1023 ? p : 1023);
}

std::vector<uint16_t> Frame(const GreyCard& card, const FrameExposure& e, uint32_t width,
                            uint32_t height) {
  std::vector<uint16_t> samples(size_t{width} * height);
  for (uint32_t row = 0; row < height; ++row) {
    card.RenderLine(e, width, height, row, std::span(samples).subspan(size_t{row} * width, width));
  }
  return samples;
}

struct Case {
  const char* what;
  FrameExposure exposure;
  uint32_t width, height;
};

class GreyCardCases : public ::testing::TestWithParam<Case> {};

TEST_P(GreyCardCases, EverySampleIsTheFormulas) {
  const Case& c = GetParam();
  const GreyCard card(board174::kGreyCard);
  const std::vector<uint16_t> samples = Frame(card, c.exposure, c.width, c.height);
  for (uint32_t y = 0; y < c.height; ++y) {
    for (uint32_t x = 0; x < c.width; ++x) {
      const uint16_t expected = Expected(c.exposure, c.width, c.height, x, y);
      ASSERT_EQ(samples[size_t{y} * c.width + x], expected) << c.what << " at " << x << ", " << y;
      ASSERT_EQ(card.Sample(c.exposure, c.width, c.height, x, y), expected) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exposures, GreyCardCases,
    ::testing::Values(
        Case{"10 ms at 1.0x", {0, kTenMilliseconds, 0, 0x100}, kWidth, kHeight},
        Case{"frame 5, analogue code 128, digital 1.5x",
             {5, kTenMilliseconds / 3, 128, 0x180},
             kWidth,
             kHeight},
        Case{"long and bright: clipped at 1023", {2, 4 * kTenMilliseconds, 192, 0x200}, 64, 48},
        Case{"dark: the pedestal and dither alone", {3, 0, 0, 0x100}, 9, 7},
        Case{"odd sizes", {1, 123'457, 17, 0x0F3}, 33, 5}));

// A stream as the sensor renders it, whole frames into lines longer than the frame: the card keeps
// the frames it rendered, and every frame is still the formula's for its own number, exposure and
// size, also where one input alone changed since a kept frame or an old one comes back.
TEST(GreyCard, EveryFrameOfAStreamIsTheFormulasThoughFramesAreKept) {
  const GreyCard card(board174::kGreyCard);
  constexpr size_t kStride = 40;
  struct Step {
    const char* what;
    FrameExposure exposure;
    uint32_t width, height;
  };
  // Four steady frames keep one of each dither phase; then one input changes, in a frame whose
  // phase a kept frame has.
  const Step changes[] = {
      {"integration", {0, 123'458, 17, 0x0F3}, 33, 5},
      {"analogue code", {0, 123'457, 18, 0x0F3}, 33, 5},
      {"digital gain", {0, 123'457, 17, 0x0F4}, 33, 5},
      {"width", {0, 123'457, 17, 0x0F3}, 32, 5},
      {"height", {0, 123'457, 17, 0x0F3}, 33, 6},
      {"frame number", {0, 123'457, 17, 0x0F3}, 33, 5},
  };
  std::vector<Step> steps;
  uint64_t n = 0;
  for (const Step& change : changes) {
    for (int phase = 0; phase < 4; ++phase, ++n) {
      steps.push_back({"steady", {n, 123'457, 17, 0x0F3}, 33, 5});
    }
    Step changed = change;
    changed.exposure.frame = n++;
    // The last: the same exposure, a number past 32 bits.
    if (&change == &changes[std::size(changes) - 1]) changed.exposure.frame += uint64_t{1} << 40;
    steps.push_back(changed);
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.what << ", frame " << step.exposure.frame);
    std::vector<uint16_t> samples((step.height - 1) * kStride + step.width, 0xBEEF);
    card.RenderFrame(step.exposure, step.width, step.height, samples, kStride);
    for (uint32_t y = 0; y < step.height; ++y) {
      for (uint32_t x = 0; x < kStride && size_t{y} * kStride + x < samples.size(); ++x) {
        const uint16_t sample = samples[size_t{y} * kStride + x];
        if (x >= step.width) {
          ASSERT_EQ(sample, 0xBEEF) << "past the line at " << x << ", " << y;
        } else {
          ASSERT_EQ(sample, Expected(step.exposure, step.width, step.height, x, y))
              << x << ", " << y;
        }
      }
    }
  }
}

TEST(GreyCard, TenMillisecondsAtUnityPutGreenLightAt183To244AboveThePedestal) {
  const GreyCard card(board174::kGreyCard);
  const FrameExposure e{0, kTenMilliseconds, 0, 0x100};
  const std::vector<uint16_t> samples = Frame(card, e, kWidth, kHeight);
  int low = 1023, high = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = (y + 1) % 2; x < kWidth; x += 2) {  // Green sits where x + y is odd.
      const int light = samples[size_t{y} * kWidth + x] - 16 - int((7 * x + 13 * y) & 3);
      low = std::min(low, light);
      high = std::max(high, light);
    }
  }
  // 8 x 8,016,000 x 6 / 2^21 = 183.47 at the first sample, 8 / 6 of it (244.6) at the last.
  EXPECT_EQ(low, 183);
  EXPECT_EQ(high, 244);
}

}  // namespace
}  // namespace rig::camera
