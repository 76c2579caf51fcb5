// The box filters against references written from their definitions (each box kept or dropped
// by the boxes kept before it, in the order the library sort gives, areas in double precision),
// over random boxes on a 1/64 grid with tied scores; and the cases that pin each rule.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetBboxCoder.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

AcDetRect Rect(float x0, float y0, float x1, float y1, float score, uint32_t classId = 1) {
  AcDetRect r{};
  r.x0 = x0;
  r.y0 = y0;
  r.x1 = x1;
  r.y1 = y1;
  r.score = score;
  r.classId = classId;
  return r;
}

double Area(const AcDetRect& r) {
  return std::max(0.0, double(r.x1) - r.x0) * std::max(0.0, double(r.y1) - r.y0);
}
double Intersection(const AcDetRect& a, const AcDetRect& b) {
  const double w = std::min<double>(a.x1, b.x1) - std::max<double>(a.x0, b.x0);
  const double h = std::min<double>(a.y1, b.y1) - std::max<double>(a.y0, b.y0);
  return std::max(0.0, w) * std::max(0.0, h);
}
double IoU(const AcDetRect& a, const AcDetRect& b) {
  const double u = Area(a) + Area(b) - Intersection(a, b);
  return u < 1.1920929e-07 ? 0 : Intersection(a, b) / u;
}

/// Random boxes on a 1/64 grid, three classes, scores from four values so that ties are common.
std::vector<AcDetRect> RandomBoxes(std::mt19937& random, uint32_t n) {
  std::uniform_int_distribution<int> corner(0, 48), size(4, 24), klass(1, 3), score(0, 3);
  std::vector<AcDetRect> boxes;
  for (uint32_t i = 0; i < n; ++i) {
    const float x = corner(random) / 64.0f, y = corner(random) / 64.0f;
    AcDetRect r = Rect(x, y, x + size(random) / 64.0f, y + size(random) / 64.0f,
                       0.5f + 0.125f * score(random), klass(random));
    r.mergeCount = i;  // tells tied boxes apart
    boxes.push_back(r);
  }
  return boxes;
}

/// Greedy suppression by definition: in sorted order a box survives when no surviving box
/// before it drops it.
template <typename Drops>
std::vector<AcDetRect> Greedy(std::vector<AcDetRect> boxes, bmCompare sortBy, Drops drops) {
  if (sortBy != nullptr) (void)bmHeapsort(boxes.data(), boxes.size(), sizeof(AcDetRect), sortBy);
  std::vector<AcDetRect> kept;
  for (const AcDetRect& b : boxes) {
    if (std::none_of(kept.begin(), kept.end(), [&](const AcDetRect& k) { return drops(k, b); })) {
      kept.push_back(b);
    }
  }
  return kept;
}

void ExpectBoxes(const AcDetRect* actual, uint32_t n, const std::vector<AcDetRect>& expected) {
  ASSERT_EQ(n, expected.size());
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(actual[i].mergeCount, expected[i].mergeCount) << i;
    EXPECT_EQ(actual[i].score, expected[i].score) << i;
  }
}

TEST(DetSuppression, AgainstReferencesWithTies) {
  std::mt19937 random(20261230);
  for (int round = 0; round < 300; ++round) {
    const uint32_t n = 1 + round % 40;
    const std::vector<AcDetRect> input = RandomBoxes(random, n);
    for (float threshold : {0.1f, 0.3f, 0.5f}) {
      std::vector<AcDetRect> boxes = input;
      // No box of the random set is square: the angles stay untouched.
      const uint32_t nms = acNonMaxSuppression(boxes.data(), n, threshold);
      ExpectBoxes(boxes.data(), nms, Greedy(input, acDetRectScoreCompare, [&](auto& k, auto& b) {
                    return k.classId == b.classId && IoU(k, b) > threshold;
                  }));

      boxes = input;
      const uint32_t small = acNonMaxSuppressionSmallbox(boxes.data(), n, threshold);
      ExpectBoxes(boxes.data(), small, Greedy(input, acDetRectScoreCompare, [&](auto& k, auto& b) {
                    const double m = std::min(Area(k), Area(b));
                    return k.classId == b.classId &&
                           (m < 1.1920929e-07 ? 0 : Intersection(k, b) / m) > threshold;
                  }));

      boxes = input;
      const uint32_t cross = acCrossClassSuppression(boxes.data(), 1, 2, n, threshold);
      ExpectBoxes(boxes.data(), cross, Greedy(input, acDetRectClassCompare, [&](auto& k, auto& b) {
                    const bool pair =
                        (k.classId == 1 && b.classId == 2) || (k.classId == 2 && b.classId == 1);
                    return pair && IoU(k, b) > threshold;
                  }));

      // Remove-overlap: of every overlapping pair the lower-scored (the first of equals) goes.
      boxes = input;
      std::vector<uint8_t> flags(n, 7);
      const uint32_t removed = acRemoveOverlapBoxes(boxes.data(), n, threshold, flags.data(), 0);
      std::vector<AcDetRect> expected;
      for (uint32_t i = 0; i < n; ++i) {
        bool lost = false;
        for (uint32_t j = 0; j < n; ++j) {
          if (j == i || !(IoU(input[i], input[j]) > threshold)) continue;
          const uint32_t a = std::min(i, j), b = std::max(i, j);
          lost = lost || (input[a].score > input[b].score ? b : a) == i;
        }
        if (!lost) expected.push_back(input[i]);
      }
      ExpectBoxes(boxes.data(), removed, expected);
    }
  }
}

TEST(DetSuppression, SmallRectAgainstItsDefinition) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const uint32_t n = 1 + round % 30;
    std::vector<AcDetRect> input = RandomBoxes(random, n);
    (void)bmHeapsort(input.data(), n, sizeof(AcDetRect), acDetRectScoreCompare);
    std::vector<AcDetRect> boxes = input;
    const uint32_t kept = acDetRectSmallRectSuppression(boxes.data(), n, 0.55f, 0.8f);
    ExpectBoxes(boxes.data(), kept, Greedy(input, nullptr, [](auto& k, auto& b) {
                  if (k.classId != b.classId || Area(b) > Area(k) * 0.8f || Area(b) == 0) {
                    return false;
                  }
                  return Intersection(k, b) / Area(b) > 0.55;
                }));
  }
}

TEST(DetSuppression, TiesFollowTheUnstableHeapSort) {
  // Eight boxes of one score far apart: all survive, in the heap sort's order, not the input's.
  std::vector<AcDetRect> boxes;
  for (uint32_t i = 0; i < 8; ++i) {
    boxes.push_back(Rect(i * 0.1f, 0, i * 0.1f + 0.05f, 0.05f, 0.7f));
    boxes.back().mergeCount = i;
  }
  std::vector<AcDetRect> sorted = boxes;
  (void)bmHeapsort(sorted.data(), sorted.size(), sizeof(AcDetRect), acDetRectScoreCompare);
  ASSERT_EQ(acNonMaxSuppression(boxes.data(), 8, 0.5f), 8u);
  bool moved = false;
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(boxes[i].mergeCount, sorted[i].mergeCount);
    moved = moved || boxes[i].mergeCount != i;
  }
  EXPECT_TRUE(moved) << "the sort kept the order of equal scores";
}

TEST(DetSuppression, ClassesAndAngles) {
  // Different classes overlapping completely both survive.
  AcDetRect two[] = {Rect(0, 0, 1, 1, 0.9f, 1), Rect(0, 0, 1, 1, 0.8f, 2)};
  EXPECT_EQ(acNonMaxSuppression(two, 2, 0.5f), 2u);
  // A non-square box dropping two square ones takes their mean angles.
  AcDetRect boxes[] = {Rect(0, 0, 1, 1, 0.9f), Rect(0, 0, 1, 1, 0.8f), Rect(0, 0, 1, 1, 0.7f)};
  boxes[1].square = boxes[2].square = 1;
  boxes[1].roll = 30;
  boxes[2].roll = 60;
  boxes[1].yaw = -45;
  boxes[2].yaw = 45;
  ASSERT_EQ(acNonMaxSuppression(boxes, 3, 0.5f), 1u);
  EXPECT_FLOAT_EQ(boxes[0].roll, 45);
  EXPECT_FLOAT_EQ(boxes[0].yaw, 0);
  // Cross-class: class 2 comes first in class order and drops the class-1 box it covers.
  AcDetRect cross[] = {Rect(0, 0, 1, 1, 0.9f, 1), Rect(0, 0, 1, 1, 0.5f, 2),
                       Rect(0, 0, 1, 1, 0.9f, 3)};
  ASSERT_EQ(acCrossClassSuppression(cross, 1, 2, 3, 0.8f), 2u);
  EXPECT_EQ(cross[0].classId, 3u);
  EXPECT_EQ(cross[1].classId, 2u);
}

TEST(DetSuppression, WeightedMerge) {
  // Identical boxes merge in place with count 2; a far box stays with count 1.
  AcDetRect boxes[] = {Rect(0.1f, 0.1f, 0.3f, 0.3f, 0.9f), Rect(0.1f, 0.1f, 0.3f, 0.3f, 0.6f),
                       Rect(0.6f, 0.6f, 0.8f, 0.8f, 0.5f)};
  ASSERT_EQ(acDetRectWeightedMerge(boxes, 3, 0.6f, 1.0f), 2u);
  EXPECT_FLOAT_EQ(boxes[0].x0, 0.1f);
  EXPECT_FLOAT_EQ(boxes[0].x1, 0.3f);
  EXPECT_EQ(boxes[0].mergeCount, 2u);
  EXPECT_FLOAT_EQ(boxes[0].score, 0.9f);
  EXPECT_EQ(boxes[1].mergeCount, 1u);
  // A box shifted by a tenth of the width: distance 0.1 + 1 − sqrt(IoU), weighted mean of x0.
  AcDetRect shifted[] = {Rect(0, 0, 1, 1, 0.75f), Rect(0.1f, 0, 1.1f, 1, 0.25f)};
  const double iou = 0.9 / 1.1;
  const double distance = 0.1 + 1 - std::sqrt(iou);
  ASSERT_LT(distance, 0.6);
  ASSERT_EQ(acDetRectWeightedMerge(shifted, 2, 0.6f, 1.0f), 1u);
  EXPECT_NEAR(shifted[0].x0, 0.25 * 0.1, 1e-6);
  EXPECT_NEAR(shifted[0].x1, 0.025 + 1.0, 1e-6);
}

TEST(DetSuppression, LowMergeCount) {
  struct Case {
    uint32_t strong, weak;
    uint32_t kept;
  };
  // Minimum count 10, gap 5: a count of 10 suppresses nothing; 16 drops 10 but not 11.
  for (const Case c : {Case{10, 1, 2}, Case{16, 10, 1}, Case{16, 11, 2}}) {
    AcDetRect boxes[] = {Rect(0, 0, 1, 1, 0.9f), Rect(0, 0, 1, 1, 0.8f)};
    boxes[0].mergeCount = c.strong;
    boxes[1].mergeCount = c.weak;
    EXPECT_EQ(acDetRectLowMergeCountSuppression(boxes, 2, 0.3f, 5, 10), c.kept) << c.strong;
  }
}

TEST(DetSuppression, EqualScoresKeepTheLaterBox) {
  AcDetRect boxes[] = {Rect(0, 0, 1, 1, 0.5f), Rect(0, 0, 1, 1, 0.5f)};
  boxes[1].mergeCount = 1;
  uint8_t flags[2];
  ASSERT_EQ(acRemoveOverlapBoxes(boxes, 2, 0.5f, flags, 2), 1u);
  EXPECT_EQ(boxes[0].mergeCount, 1u);
}

TEST(DetSuppression, EmptyArrays) {
  AcDetRect none[1] = {};
  uint8_t flags[1];
  EXPECT_EQ(acNonMaxSuppression(none, 0, 0.5f), 0u);
  EXPECT_EQ(acCrossClassSuppression(none, 1, 2, 0, 0.5f), 0u);
  EXPECT_EQ(acDetRectWeightedMerge(none, 0, 0.6f, 1.0f), 0u);
  EXPECT_EQ(acDetRectSmallRectSuppression(none, 0, 0.55f, 0.8f), 0u);
  EXPECT_EQ(acDetRectLowMergeCountSuppression(none, 0, 0.3f, 5, 10), 0u);
  EXPECT_EQ(acNonMaxSuppressionSmallbox(none, 0, 0.5f), 0u);
  EXPECT_EQ(acRemoveOverlapBoxes(none, 0, 0.5f, flags, 1), 0u);
}

TEST(DetSuppression, KeyOrderOfTheDecoderRecords) {
  AcDetBboxCoderRect records[3] = {};
  records[0].sortKey = 0.5f;
  records[1].sortKey = 0.1f;
  records[2].sortKey = 0.3f;
  (void)bmHeapsort(records, 3, sizeof records[0], acDetRectKeyCompare);
  EXPECT_EQ(records[0].sortKey, 0.1f);
  EXPECT_EQ(records[2].sortKey, 0.5f);
}

}  // namespace
