// The NCC filter on the vision test image: image pairs of the vision resize filter's HDR output
// with plus-shaped features, the transform in the frame metadata and the raw key points in the
// host's, judged against the features' known displacement; then sizes and sections that would
// place writes outside their buffers.
#include <array>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/tests/q6isp_vision/vs_scenario.h"

namespace {

using vs_test::VisionFilters;

constexpr uint32_t kW = 360, kH = 200;
constexpr uint16_t kBackground = 2'000, kCentre = 40'000, kArm = 20'000;
constexpr std::array<std::array<uint32_t, 2>, 6> kFirstImage{
    {{30, 33}, {109, 47}, {202, 89}, {263, 72}, {68, 132}, {315, 165}}};
constexpr int32_t kMoveX = 3, kMoveY = -2;
constexpr std::array<uint32_t, 2> kExtra{150, 150};
/// Offsets of the frame transform and of the metadata's record of the vision size.
constexpr size_t kTransform = offsetof(q6isp::sMetaData, visionRegistration.frameTransform);
constexpr uint32_t kHostBytes = 16'384, kSection = 1'024;

class NccFilter : public VisionFilters {
 protected:
  uint64_t Image(unsigned k) { return Step("vsnccadr", k); }
  static uint32_t Stride(uint32_t w) { return (2 * w + 63) / 64 * 64; }

  void Plus(uint64_t image, uint32_t w, uint32_t x, uint32_t y) {
    const auto put = [&](uint32_t px, uint32_t py, uint16_t v) {
      std::memcpy(Bytes(image + uint64_t{py} * Stride(w) + 2 * px, 2).data(), &v, 2);
    };
    put(x, y, kCentre);
    put(x - 1, y, kArm);
    put(x + 1, y, kArm);
    put(x, y - 1, kArm);
    put(x, y + 1, kArm);
  }

  /// Both images of w × h at the background level, the features of scenario 7 in them.
  void MakePair(uint32_t w, uint32_t h, bool features) {
    ASSERT_NE(Step("vsnccimg", w, h), 0u);
    for (unsigned k = 1; k <= 2; ++k) {
      const std::span<std::byte> bytes = Bytes(Image(k), uint64_t{Stride(w)} * h);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::memcpy(&bytes[i], &kBackground, 2);
    }
    if (!features) return;
    for (const auto& f : kFirstImage) {
      Plus(Image(1), w, f[0], f[1]);
      Plus(Image(2), w, f[0] + kMoveX, f[1] + kMoveY);
    }
    Plus(Image(2), w, kExtra[0], kExtra[1]);
  }

  float Transform(unsigned i) {
    float v;
    std::memcpy(&v, Bytes(Image(0) + kTransform + 4 * i, 4).data(), 4);
    return v;
  }

  void ExpectIdentity() {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(Transform(i), identity[i]) << i;
  }
};

TEST_F(NccFilter, KeyPointRecordFollowsTheImageSize) {
  MakePair(kW, kH, true);
  ASSERT_NE(Step("vsncchst", kHostBytes, kSection), 0u);
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u) << "the metadata goes on to algorithm control";
  // Word 0 bits 0-1 = 2; 360, 200, 4; tiles 64 × 32; thresholds 50; cells 40 × 40, 8 × 4.
  EXPECT_EQ(Step("vsnccrec", 1, 0) & 3, 2u);
  EXPECT_EQ(Step("vsnccrec", 1, 4), kW);
  EXPECT_EQ(Step("vsnccrec", 1, 8), kH);
  EXPECT_EQ(Step("vsnccrec", 1, 12), 4u);
  EXPECT_EQ(Step("vsnccrec", 1, 68), 20u | 20u << 16);
  EXPECT_EQ(Step("vsnccrec", 1, 72), 64u | 32u << 16);
  for (uint32_t o = 76; o < 124; o += 4) EXPECT_EQ(Step("vsnccrec", 1, o), 50u | 50u << 16) << o;
  EXPECT_EQ(Step("vsnccrec", 1, 132), 10'000u);
  EXPECT_EQ(Step("vsnccrec", 1, 136), 1'800u);
  EXPECT_EQ(Step("vsnccrec", 1, 140), 20u | 20u << 16);
  EXPECT_EQ(Step("vsnccrec", 1, 144), 40u | 40u << 16);
  EXPECT_EQ(Step("vsnccrec", 1, 148), 8u | 4u << 16);
}

TEST_F(NccFilter, FeaturesMovedByThreeAndMinusTwoGiveTheirTranslation) {
  MakePair(kW, kH, true);
  ASSERT_NE(Step("vsncchst", kHostBytes, kSection), 0u);
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u);
  EXPECT_EQ(Step("vsnccn") & 0xFFFF, 7u);
  EXPECT_EQ((Step("vsnccrec", 0, 0) >> 16) & 0x7FFF, 63u);
  EXPECT_EQ(Step("vsnccrec", 0, 136) >> 11, 147u);
  EXPECT_EQ(Step("vsnccrec", 0, 172), 7u);
  unsigned moved = 0, still = 0;
  for (unsigned i = 0; i < 7; ++i) {
    const uint64_t match = Step("vsnccres", i);
    moved += match == (14u << 16 | 24u) ? 1 : 0;
    still += match == 0 ? 1 : 0;
  }
  EXPECT_EQ(moved, 6u);
  EXPECT_EQ(still, 1u);
  EXPECT_EQ(Step("vsnccn") >> 16, 6u);
  const float want[9] = {1, 0, -12, 0, 1, 8, 0, 0, 1};
  for (unsigned i = 0; i < 8; ++i) EXPECT_NEAR(Transform(i), want[i], 1e-4) << i;
  EXPECT_EQ(Transform(8), 1.0f);
  const uint64_t host = Image(3);
  const std::array<uint32_t, 8> section{7,       63'521,  92'272,  178'381,
                                        143'626, 266'311, 307'350, 334'142};
  EXPECT_EQ(Read32(host + kSection + 36), section[0]);
  for (unsigned i = 1; i < section.size(); ++i) {
    EXPECT_EQ(Read32(host + kSection + 40 + 4 * (i - 1)), section[i]) << i;
  }
}

TEST_F(NccFilter, SmallOrEmptyImagesGiveTheIdentityAndAnEmptySection) {
  // After a frame with key points, so that nothing of it stays.
  MakePair(kW, kH, true);
  ASSERT_NE(Step("vsncchst", kHostBytes, kSection), 0u);
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u);
  ASSERT_EQ(Step("vsnccn") & 0xFFFF, 7u);
  for (const auto [w, h] : {std::array<uint32_t, 2>{30, 30}, {0, 0}, {39, 200}}) {
    MakePair(w == 0 ? 64 : w, h == 0 ? 64 : h, false);
    ASSERT_NE(Step("vsncchst", kHostBytes, kSection), 0u);
    std::memset(Bytes(Image(3) + kSection + 36, 4).data(), 0xAB, 4);
    ASSERT_EQ(Step("vsnccgo", w, h), 1u) << w << " x " << h;
    ExpectIdentity();
    EXPECT_EQ(Read32(Image(3) + kSection + 36), 0u) << w << " x " << h;
    EXPECT_EQ(Step("vsnccn") & 0xFFFF, 0u);
  }
}

TEST_F(NccFilter, ASectionPastTheHostBufferIsLeftAlone) {
  MakePair(kW, kH, true);
  // The section's header would end 20 bytes past the plane's end.
  const uint32_t offset = kHostBytes - 20;
  ASSERT_NE(Step("vsncchst", kHostBytes, offset), 0u);
  const std::vector<std::byte> before(Bytes(Image(3), kHostBytes).begin(),
                                      Bytes(Image(3), kHostBytes).end());
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u);
  const std::span<std::byte> after = Bytes(Image(3), kHostBytes);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // Without a section offset the host buffer is released untouched as well.
  ASSERT_NE(Step("vsncchst", kHostBytes, 0), 0u);
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u);
  EXPECT_EQ(Read32(Image(3) + 36), 0u);
  // And a frame without a host buffer still has its transform.
  ASSERT_EQ(Step("vsncchst", 0, 0), 0u);
  ASSERT_EQ(Step("vsnccgo", kW, kH), 1u);
  EXPECT_EQ(Transform(8), 1.0f);
}

}  // namespace
