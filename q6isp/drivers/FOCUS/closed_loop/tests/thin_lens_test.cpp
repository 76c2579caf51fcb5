#include "q6isp/drivers/FOCUS/closed_loop/thin_lens.h"

#include <array>
#include <limits>

#include <gtest/gtest.h>

namespace closed_loop {
namespace {

constexpr int32_t kFourMillimetres = 4 * 65536;

TEST(ThinLens, ImageAndFocalDistancesInvertEachOther) {
  // 1 / (1/4 - 1/1000) mm.
  EXPECT_NEAR(ImageDistance(4.0, 1000.0), 4.0160643, 1e-6);
  EXPECT_NEAR(FocalLength(ImageDistance(4.0, 1000.0), 1000.0), 4.0, 1e-12);
}

TEST(ThinLens, FocusOffsetIsTheMeanOfThePointsOffsets) {
  // Image distances 4016.064, 4032.258, 4065.041, 4008.016 µm less 10, 20, 40, 5 µm; mean
  // 4011.595 µm, x 256.
  constexpr std::array<FocusPoint, 4> kPoints{
      {{10.0f, 1000.0f}, {20.0f, 500.0f}, {40.0f, 250.0f}, {5.0f, 2000.0f}}};
  EXPECT_EQ(FocusOffsetFromPoints(kFourMillimetres, kPoints), 1026968);
  EXPECT_EQ(FocusOffsetFromPoints(kFourMillimetres, {}), 0);
}

TEST(ThinLens, FocalLengthFollowsTemperature) {
  // 20 °C above the reference at 1.07 µm/°C: 21.4 µm = 1402.47 in Q16 mm.
  EXPECT_EQ(TemperatureCorrectedFocalLength(kFourMillimetres, 45.0f, 25.0f, 1.07f), 263546);
  EXPECT_EQ(TemperatureCorrectedFocalLength(kFourMillimetres, 25.0f, 25.0f, 1.07f),
            kFourMillimetres);
}

TEST(ThinLens, ImageDistanceOfPositionRoundTrips) {
  constexpr int32_t kOffset = 4000 * 256;  // 4 mm at position 0
  EXPECT_EQ(ImageDistanceOfPosition(kOffset, 0), kFourMillimetres);
  // One Q16 mm step is 1000 / 256 Q8 µm: the round trip lands within 4.
  for (int32_t z : {0, 255, 5120, -2560, 65535}) {
    const int32_t di = ImageDistanceOfPosition(kOffset, z);
    EXPECT_NEAR(PositionOfImageDistance(kOffset, di), z, 4.0) << z;
  }
}

TEST(ThinLens, ObjectDistanceLimits) {
  struct Case {
    int32_t image;
    NearLimit limit;
    int32_t expected;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      // At the focal length the object is at infinity.
      {kFourMillimetres, NearLimit::kWithinTenThousandth, kMax},
      // Beyond infinity: negative, and never nearer than 3.9 cm (1000).
      {kFourMillimetres - 6554, NearLimit::kWithinTenThousandth, -3993},
      {3 * 65536, NearLimit::kWithinTenThousandth, -1000},
      // An object 8 mm away is nearer than 3.9 cm.
      {8 * 65536, NearLimit::kWithinTenThousandth, 1000},
      {8 * 65536, NearLimit::kAwayFromZero, 204},
  };
  // 4.016064 mm images an object 1 m away: 100 cm.
  EXPECT_NEAR(ObjectDistance(InverseObjectDistance(kFourMillimetres, 263197),
                             NearLimit::kWithinTenThousandth),
              100 * 256, 8);
  for (const Case& c : cases) {
    EXPECT_EQ(ObjectDistance(InverseObjectDistance(kFourMillimetres, c.image), c.limit), c.expected)
        << c.image;
  }
  // The other rule only keeps d at least 1e-8 from 0, keeping its sign.
  EXPECT_NEAR(ObjectDistance(0.0f, NearLimit::kAwayFromZero), 10000000, 2);
  EXPECT_NEAR(ObjectDistance(-1e-9f, NearLimit::kAwayFromZero), -10000000, 2);
  EXPECT_EQ(ObjectDistance(0.01f, NearLimit::kAwayFromZero), 10);
}

TEST(ThinLens, PositionOfObjectDistance) {
  // 1 m: q = 2^24 / 100; 65536000 / (64 - 0.256) = 1028112 Q8 µm (4016.06 µm), less the offset.
  EXPECT_EQ(PositionOfInverseObjectDistance(kFourMillimetres, 167772, 0), 1028112);
  EXPECT_EQ(PositionOfInverseObjectDistance(kFourMillimetres, 167772, 1024000), 4112);
  // Infinity: the focal length itself.
  EXPECT_EQ(PositionOfInverseObjectDistance(kFourMillimetres, 0, 1024000), 0);
}

TEST(ThinLens, HyperfocalDistance) {
  // 4.25 mm at k = 0.00504: 4.25 + 18.0625 / 0.00504 = 3588.1 mm = 358 cm.
  EXPECT_EQ(HyperfocalDistance(278528, 0.00504f), 91648);
  EXPECT_EQ(HyperfocalDistance(278528, 0.0f), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace closed_loop
