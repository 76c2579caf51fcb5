// The association against closed forms: exemplar crops, matching by overlap, ageing, new tracks
// and the room they may take.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

/// The built-in association parameters.
AcTrkObjectAssocParams DefaultParams() {
  AcTrkObjectAssocParams p{};
  p.minSimilarity = 0.2f;
  p.context = 0.5f;
  p.minSizeFactor = 0.3f;
  p.sizeBlend = 0.0f;
  p.newDetectionOverlap = 0.7f;
  p.costOverlap = 0.7f;
  p.maxAge[0] = 4;
  p.maxAge[1] = 4;
  p.maxAge[2] = 6;
  p.refreshFromDetection = 1;
  return p;
}

AcFace Box(float x, float y, float w, float h, int32_t confidence = 900, uint32_t type = 0) {
  AcFace face{};
  face.id = 77;
  face.type = type;
  face.x = x;
  face.y = y;
  face.width = w;
  face.height = h;
  face.confidence = confidence;
  face.valid = 1;
  return face;
}

constexpr float kCropLimit = 243.19f;

struct Associated {
  uint32_t count;
  uint32_t created;
  uint32_t matched;
};

class AssocTest : public ::testing::Test {
 protected:
  /// Room for `capacity` objects and two more, which must stay untouched.
  void SetUp() override { objects_.assign(kAcTrkMaxObjects + 2, Guard()); }

  static AcTrkObject Guard() {
    AcTrkObject guard{};
    guard.face.id = 0xBAD;
    return guard;
  }

  /// An object tracked for `age` frames with the given box.
  void Track(uint32_t index, const AcFace& face, uint32_t age, uint32_t id) {
    AcTrkObject& object = objects_[index];
    object = {};
    object.face = face;
    object.face.id = id;
    object.age = age;
    object.slot = static_cast<int32_t>(index);
  }

  /// A detector frame with `detections` (none when null: a frame between).
  Associated Run(uint32_t count, uint32_t capacity, const std::vector<AcFace>* detections) {
    static const AcFace kNothing{};
    std::vector<uint8_t> work(acTrkObjectAssocWorkSize(kAcTrkMaxObjects));
    const AcFace* given = detections == nullptr ? nullptr
                          : detections->empty() ? &kNothing
                                                : detections->data();
    const uint32_t n = detections == nullptr ? 0 : static_cast<uint32_t>(detections->size());
    Associated out{};
    out.count =
        acTrkObjectAssocTrkDet(objects_.data(), count, capacity, given, n, params_, kCropLimit,
                               &nextId_, &out.created, &out.matched, work.data(), work.size());
    return out;
  }

  std::vector<AcTrkObject> objects_;
  AcTrkObjectAssocParams params_ = DefaultParams();
  uint32_t nextId_ = 1;
};

TEST(ExemplarCrop, PadsTheBoxToASquareAndShrinksItToTheLimit) {
  const AcTrkObjectAssocParams params = DefaultParams();
  AcRect crop;
  float ratio;
  // Scenario 2's face: pad 0.5 · (w + h) = w, so the side is 2w around the centre.
  ASSERT_TRUE(acTrkObjectExemplarCrop(Box(308.672f, 166.282f, 70.102f, 70.102f), params, kCropLimit,
                                      &crop, &ratio));
  EXPECT_NEAR(crop.width, 140.204f, 1e-3f);
  EXPECT_EQ(crop.height, crop.width);
  EXPECT_NEAR(crop.x, 343.723f - 70.102f, 1e-3f);
  EXPECT_NEAR(crop.y, 201.333f - 70.102f, 1e-3f);
  EXPECT_FLOAT_EQ(ratio, 0.5f);

  // A 100 × 100 box pads to 200 > 150: (100 + q)² = 150² gives q = 50, ratio 50 / 200.
  ASSERT_TRUE(acTrkObjectExemplarCrop(Box(200, 200, 100, 100), params, 150, &crop, &ratio));
  EXPECT_NEAR(crop.width, 150.0f, 1e-3f);
  EXPECT_NEAR(crop.x, 250.0f - 75.0f, 1e-3f);
  EXPECT_NEAR(ratio, 0.25f, 1e-6f);

  // Too small a limit for the box: 0.3 · 40 > 10, given or twice the centre's distance to the
  // frame's edge.
  EXPECT_FALSE(acTrkObjectExemplarCrop(Box(100, 100, 40, 40), params, 10, &crop, &ratio));
  EXPECT_FALSE(acTrkObjectExemplarCrop(Box(-15, 10, 40, 40), params, 1000, &crop, &ratio));
}

TEST_F(AssocTest, WithoutObjectsEveryUsableDetectionStartsATrack) {
  const std::vector<AcFace> detections = {Box(100, 100, 50, 50), Box(300, 100, 50, 50, 1),
                                          Box(400, 200, 40, 40, 500)};
  const Associated out = Run(0, 10, &detections);
  EXPECT_EQ(out.count, 2u);
  EXPECT_EQ(out.created, 2u);
  EXPECT_EQ(out.matched, 0u);
  EXPECT_EQ(nextId_, 3u);
  for (uint32_t i = 0; i < 2; ++i) {
    const AcTrkObject& object = objects_[i];
    EXPECT_EQ(object.face.id, i + 1);
    EXPECT_EQ(object.age, 1u);
    EXPECT_EQ(object.slot, -1);
    EXPECT_EQ(object.maxScore, -FLT_MAX);
    EXPECT_EQ(object.framesSinceMatch, 0u);
  }
  EXPECT_EQ(objects_[1].face.x, 400.0f);  // the detection of confidence 1 starts nothing
  EXPECT_EQ(objects_[2].face.id, 0xBADu);
}

TEST_F(AssocTest, MatchesByContainmentRefreshesTheBoxAndStartsTracksFromFillerRows) {
  // Face 1 contains a small face detection (cost 0 although the IoU is 0.04); face 2 overlaps
  // its detection by half; the third detection, far away, falls to the filler row.
  Track(0, Box(100, 100, 100, 100), 3, 11);
  Track(1, Box(400, 100, 60, 60), 5, 12);
  const std::vector<AcFace> detections = {Box(130, 130, 20, 20), Box(420, 100, 60, 60, 700),
                                          Box(250, 300, 50, 50, 800)};
  const Associated out = Run(2, 10, &detections);
  ASSERT_EQ(out.count, 3u);
  EXPECT_EQ(out.created, 1u);
  EXPECT_EQ(out.matched, 2u);
  // New first, then the matched in their order; the identifiers stay and the new one's is 1.
  EXPECT_EQ(objects_[0].face.id, 1u);
  EXPECT_EQ(objects_[0].face.x, 250.0f);
  EXPECT_EQ(objects_[0].age, 1u);
  EXPECT_EQ(objects_[0].slot, 2);  // the lowest slot the kept objects leave
  EXPECT_EQ(objects_[1].face.id, 11u);
  EXPECT_EQ(objects_[1].face.x, 130.0f);  // sizeBlend 0: the detection's box exactly
  EXPECT_EQ(objects_[1].face.width, 20.0f);
  EXPECT_EQ(objects_[1].face.carried, 1u);
  EXPECT_EQ(objects_[1].age, 4u);
  EXPECT_EQ(objects_[2].face.id, 12u);
  EXPECT_EQ(objects_[2].face.confidence, 700);
  EXPECT_EQ(objects_[2].age, 6u);
}

TEST_F(AssocTest, AWeakFaceDetectionGivesWayToAStrongOneOverTheSameFace) {
  // The weak detection is the face's own box (cost 0), the strong one lies half inside it.
  Track(0, Box(100, 100, 100, 100), 2, 5);
  const std::vector<AcFace> detections = {Box(100, 100, 100, 100, 1), Box(150, 100, 100, 100, 900)};
  const Associated out = Run(1, 10, &detections);
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.matched, 1u);
  EXPECT_EQ(objects_[0].face.x, 150.0f);
  EXPECT_EQ(objects_[0].face.confidence, 900);
}

TEST_F(AssocTest, UnmatchedObjectsAgeOutAfterTheirClassesMaximumAge) {
  struct Case {
    uint32_t type;
    uint32_t detectorFrames;  ///< Without a match, after which the object is gone.
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 6}, Case{5, 6}}) {
    SetUp();
    Track(0, Box(100, 100, 50, 50, 900, c.type), 2, 9);
    const std::vector<AcFace> far = {Box(500, 300, 40, 40, 900, c.type)};
    const std::vector<AcFace> none;
    uint32_t count = 1;
    for (uint32_t frame = 1; frame <= c.detectorFrames; ++frame) {
      // Between detector frames the object only ages.
      const Associated between = Run(count, 10, nullptr);
      ASSERT_EQ(between.count, count);
      EXPECT_EQ(between.matched, 0u);
      EXPECT_EQ(objects_[0].status, kAcTrkStatusCarried);
      const Associated out = Run(count, 10, frame % 2 ? &none : &far);
      count = out.count;
      if (frame < c.detectorFrames) {
        ASSERT_EQ(count, 1u) << "type " << c.type << " frame " << frame;
        EXPECT_EQ(objects_[0].framesSinceMatch, frame);
      }
    }
    EXPECT_EQ(count, 0u) << "type " << c.type;
  }
}

TEST_F(AssocTest, NewTracksTakeOnlyTheRecordsLeftAfterTheOldestCarriedObjectsGiveWay) {
  // Room for 4: two matched objects, one carried; six detections, of which the four far ones
  // could start tracks but only three meet filler rows. The carried object gives way, and of the
  // three candidates only two find records, the first two in detection order.
  Track(0, Box(100, 100, 50, 50), 7, 21);
  Track(1, Box(300, 100, 50, 50), 3, 22);
  Track(2, Box(500, 100, 50, 50), 9, 23);
  const std::vector<AcFace> detections = {Box(100, 100, 50, 50), Box(300, 100, 50, 50),
                                          Box(100, 300, 40, 40), Box(200, 300, 40, 40),
                                          Box(300, 300, 40, 40), Box(400, 300, 40, 40)};
  const Associated out = Run(3, 4, &detections);
  ASSERT_EQ(out.count, 4u);
  EXPECT_EQ(out.created, 2u);
  EXPECT_EQ(out.matched, 2u);
  EXPECT_LT(objects_[0].face.x, objects_[1].face.x);  // candidate order
  EXPECT_EQ(objects_[0].face.y, 300.0f);
  EXPECT_EQ(objects_[1].face.y, 300.0f);
  EXPECT_EQ(objects_[0].face.id, 1u);
  EXPECT_EQ(objects_[1].face.id, 2u);
  EXPECT_EQ(objects_[2].face.id, 21u);
  EXPECT_EQ(objects_[3].face.id, 22u);
  EXPECT_EQ(objects_[4].face.id, 0xBADu);  // nothing written past the room
  EXPECT_EQ(objects_[5].face.id, 0xBADu);
}

}  // namespace
