// The firmware's metric and the rig's reference, written apart, agree bit for bit: on the roots of
// the vector lanes, and on whole contexts of synthetic pyramids with every object in play.
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/tests/reference/blur_reference.h"

namespace {

using q6isp::BlurM::Context;

TEST(BlurMetricReference, LaneRootsAgree) {
  std::mt19937 random(7);
  // The upper bound is 799027200, which fits int32_t, so no sum in this test is negative.
  std::uniform_int_distribution<int32_t> sums(0, 3 * 16320 * 16320);
  for (int i = 0; i < 200000; ++i) {
    // The first 70000 sums are consecutive from 0, covering zero and every small root; the rest
    // are drawn from the full range.
    const int32_t sum = i < 70000 ? i : sums(random);
    ASSERT_EQ(q6isp::BlurM::EstimatedRoot(sum), blurm_reference::LaneRoot(sum)) << sum;
  }
}

struct Pyramid {
  std::array<std::vector<uint8_t>, 3> planes;
  blurm_reference::Header header;
};

/// Three levels of `width` x `height` halved, of noisy stripes that get coarser level by level.
Pyramid Synthetic(uint32_t width, uint32_t height, uint32_t seed) {
  Pyramid pyramid;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(0, 40);
  uint32_t w = width, h = height;
  for (size_t l = 0; l < 3; ++l) {
    // Halving comes before the plane is made, so level 0 is already half the image: 1280 x 960
    // gives planes of 640, 320 and 160 columns. Odd sizes round up.
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    // Rounds up to a multiple of 64: a width of 1000 gets a stride of 1024, and the padding stays
    // zero.
    const uint32_t stride = (w + 63) / 64 * 64;
    auto& plane = pyramid.planes[l];
    plane.assign(static_cast<size_t>(stride) * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const int stripe = ((x + 2 * y) / (3 + l)) % 2 == 0 ? 40 : 200;
        // The brightest pixel is 200 + 40 = 240, so the cast loses nothing.
        plane[y * stride + x] = static_cast<uint8_t>(stripe + noise(random));
      }
    }
    pyramid.header.width[l] = w;
    pyramid.header.height[l] = h;
    pyramid.header.size[l] = static_cast<uint32_t>(plane.size());
    pyramid.header.stride[l] = stride;
  }
  pyramid.header.imageWidth = width;
  pyramid.header.imageHeight = height;
  return pyramid;
}

TEST(BlurMetricReference, WholeContextsAgree) {
  struct Case {
    uint32_t width, height;
    uint16_t channel, lux;
    bool face, touch;
  };
  const Case cases[] = {
      {1280, 960, 0, 100, true, true},  // Level 0 in use, with a face and a touch region.
      {4032, 3024, 0, 3, false, true},  // Level 2, dark.
      {2000, 1500, 1, 200, true, false}, {1600, 1200, 2, 50, true, true},
      {640, 480, 0, 100, true, false},  // A face tile taller than its level.
  };
  // Both contexts live across all the cases, so whatever one case leaves behind is carried into
  // the next on both sides.
  auto firmware = std::make_unique<Context>();
  std::vector<std::byte> reference(blurm_reference::kContextSize);
  uint32_t seed = 1;
  for (const Case& c : cases) {
    Pyramid pyramid = Synthetic(c.width, c.height, seed++);
    auto& header = pyramid.header;
    header.channel = c.channel;
    // seed has already been incremented, so frame numbers start at 2 and differ from case to case.
    header.frameNumber = seed;
    header.pos = 120;
    header.lux = c.lux;
    header.isDefault = 1;
    header.isFd = c.face ? 1 : 0;
    header.isTtf = c.touch ? 1 : 0;
    // A 4 x 4 grid of touching tiles: sx steps by the width 25 from 300 to 375, and sy by the
    // height 30 from 250 to 340.
    for (int i = 0; i < 16; ++i) {
      header.sx[i] = static_cast<uint16_t>(300 + 25 * (i % 4));
      header.sy[i] = static_cast<uint16_t>(250 + 30 * (i / 4));
      header.w[i] = 25;
      header.h[i] = 30;
    }
    // Replaces tile 0 only; the other fifteen keep the grid.
    if (c.width == 640) {
      header.sx[0] = 100, header.w[0] = 625, header.sy[0] = 0, header.h[0] = 1000;
    }
    // Both sides get the same header before their Prepare, and the same planes after it, so a
    // difference in the output comes from the computation and not from the input.
    blurm_reference::WriteHeader(reference, header);
    blurm_reference::WriteHeader(std::as_writable_bytes(std::span(firmware.get(), 1)), header);
    blurm_reference::Prepare(reference);
    q6isp::BlurM::Prepare(firmware.get());
    const std::array<const uint8_t*, 3> levels = {
        pyramid.planes[0].data(), pyramid.planes[1].data(), pyramid.planes[2].data()};
    blurm_reference::Measure(reference, levels);
    q6isp::BlurM::Process(firmware.get(), levels.data());
    // Checked first, so a failed run is reported as such and not as a byte mismatch.
    ASSERT_EQ(firmware->result, 0);
    const auto expected = blurm_reference::Output(reference);
    const auto* actual = reinterpret_cast<const std::byte*>(&firmware->output);
    // Comparing bytes and not floats tells 0.0 from -0.0 and lets identical NaN patterns match.
    // The first differing offset ends the test.
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(actual[i], expected[i]) << c.width << " byte " << i;
    }
  }
}

}  // namespace
