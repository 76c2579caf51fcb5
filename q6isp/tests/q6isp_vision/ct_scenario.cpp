// The saliency and attribute nodes inside the image, on each core, against values worked out by
// hand from their definitions (the derivations are in the nodes' unit tests): the salient block
// of rows 10-18, columns 30-41 is the box (240, 80, 96, 72) of the 608 x 380 frame with
// confidence 494 and a 76 x 48 map; the face (308.672, 166.282, 70.102, 70.102) with its outputs
// has smile 75, blinks 46 and -1, and eye boxes (350.713, 187.540, 15.422, 15.422) and (320.577,
// 185.981, 15.422, 15.422), on the host's 1280 x 800 (738, 394, 32, 32) and (674, 391, 32, 32).
#include <cstdint>
#include <iterator>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

class AlgorithmNodes : public vision_test::VisionScenario {
 protected:
  int64_t Field(const char* step, uint64_t field) {
    return static_cast<int64_t>(Step(step, field));
  }
};

TEST_F(AlgorithmNodes, SaliencyFindsTheSalientBlock) {
  Boot();
  ASSERT_EQ(Step("ctsal", 2), 0u);  // The second frame starts from the first's box.
  EXPECT_EQ(Field("ctsalget", 10), 1);
  EXPECT_EQ(Field("ctsalget", 0), 240);
  EXPECT_EQ(Field("ctsalget", 1), 80);
  EXPECT_EQ(Field("ctsalget", 2), 96);
  EXPECT_EQ(Field("ctsalget", 3), 72);
  EXPECT_EQ(Field("ctsalget", 4), 494);
  EXPECT_EQ(Field("ctsalget", 5), 6);
  EXPECT_EQ(Field("ctsalget", 6), 76);
  EXPECT_EQ(Field("ctsalget", 7), 48);
  EXPECT_EQ(Field("ctsalget", 8), 9 * 12);
  EXPECT_EQ(Field("ctsalget", 9), 0);
}

TEST_F(AlgorithmNodes, AttributesOfTheFace) {
  Boot();
  ASSERT_EQ(Step("ctattr"), 0u);
  EXPECT_EQ(Field("ctattrgt", 0), 75);
  EXPECT_EQ(Field("ctattrgt", 1), 46);
  EXPECT_EQ(Field("ctattrgt", 2), -1);
  const int64_t milli[] = {350713, 187540, 15422, 15422, 320577, 185981, 15422, 15422};
  const int host[] = {738, 394, 32, 32, 674, 391, 32, 32};
  for (uint64_t i = 0; i < 8; ++i) {
    const int64_t value = Field("ctattrgt", 3 + i);
    EXPECT_NEAR(value, milli[i], 3) << i;
    EXPECT_EQ(static_cast<int>(static_cast<double>(value) / 1000 * 1280 / 608), host[i]) << i;
  }
  EXPECT_EQ(Field("ctattrgt", 11), 3);
  EXPECT_EQ(Field("ctattrgt", 12), 1);
}

// The channel's container over the real nodes: the same block and face, the tracker's model
// stamped after the detector's, and its regions (its state, the exemplar and kernel crops:
// 26,800 + 163,840 + 163,840 bytes) back whole from the section.
TEST_F(AlgorithmNodes, AChannelsFrameThroughTheContainer) {
  Boot();
  ASSERT_EQ(Step("ctchan"), 0u);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(Step("ctframe"), 0u) << frame;
    const int64_t expected[] = {240, 80, 96, 72, 494, 75, 46, -1, 3};
    for (uint64_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(Field("ctfrmget", i), expected[i]) << frame << ", " << i;
    }
    EXPECT_GE(Field("ctfrmget", 9), 1);
    EXPECT_EQ(Field("ctfrmget", 10), 26800 + 163840 + 163840);
    EXPECT_EQ(Field("ctfrmget", 11), 1);
  }
}

}  // namespace
