// The face and body tracker on small fixtures: measurements on the tile grid, the identity rules
// (identifier, position, merge, association), ageing and removal, and the speed limits of the
// prediction, against values worked by hand from the tile grid.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/face/tests/face_test_services.h"

namespace {
struct Grid {
  uint32_t brightness[16][32] = {};
  uint16_t coverage[16][16] = {};
  Grid() {
    for (auto& row : coverage) {
      for (auto& c : row) c = 256;
    }
  }
};

_sROIItem Face(uint32_t id, float x, float y, float w, float h, bool frontal = true) {
  _sROIItem face{};
  face.identifier = id;
  face.face = {x, y, w, h};
  face.frontal = frontal ? 1 : 0;
  return face;
}

_sROIItemObject Body(uint32_t id, float x, float y, float w, float h) {
  _sROIItemObject body{};
  body.identifier = id;
  body.category = 1;
  body.rect = {x, y, w, h};
  body.overlay = body.rect;
  return body;
}

struct Tracker : ::testing::Test {
  Grid grid;
  CDervoAETracking& tracker = *getDervoTrackerForChannel(0);
  uint64_t time = 0;
  uint32_t frame = 0;
  void SetUp() override {
    tracker.reset();
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) grid.brightness[r][c] = 10 * r + c;
    }
  }
  void Step(std::vector<_sROIItem> faces, std::vector<_sROIItemObject> bodies = {}) {
    time += 200'000;  // 33.3 ms of the 6 MHz time code
    tracker.Process(0, time, frame++, grid.brightness, grid.coverage, faces.data(),
                    static_cast<int>(faces.size()), bodies.data(), static_cast<int>(bodies.size()),
                    false);
  }
  const ts_DervoAE_TrackedObject* Find(uint32_t id) const {
    for (int i = 0; i < CDervoAETracking::kEntries; ++i) {
      if (tracker.entry(i).identifier == id) return &tracker.entry(i);
    }
    return nullptr;
  }
  int Faces() const {
    int faces = 0;
    tracker.getFaceAndBodyCounts(&faces, nullptr);
    return faces;
  }
  int Bodies() const {
    int bodies = 0;
    tracker.getFaceAndBodyCounts(nullptr, &bodies);
    return bodies;
  }
};

TEST_F(Tracker, MeasuresTheCoverageWeightedBrightnessOfTheTilesARectangleCovers) {
  // Tiles (3,2), (3,3), (4,2), (4,3): 32, 33, 42, 43.
  const _sWindowtem whole{2 / 16.0f, 3 / 16.0f, 2 / 16.0f, 2 / 16.0f};
  const ts_object_average m =
      tracker.computeObjectAverage(grid.brightness, grid.coverage, &whole, 'f');
  EXPECT_FLOAT_EQ(m.average, 37.5f);
  EXPECT_FLOAT_EQ(m.surface, 4.0f);
  EXPECT_FLOAT_EQ(m.coreAverage, 37.5f);
  EXPECT_EQ(m.coreCount, 4);
  EXPECT_STREQ(tracker.tileLetters(3), "  ff            ");

  // Half of tiles (3,2) and (3,3): no core; a half coverage weight halves the surface again.
  const _sWindowtem halves{2.5f / 16, 3 / 16.0f, 1 / 16.0f, 1 / 16.0f};
  ts_object_average h = tracker.computeObjectAverage(grid.brightness, grid.coverage, &halves, 'B');
  EXPECT_FLOAT_EQ(h.average, 32.5f);
  EXPECT_FLOAT_EQ(h.surface, 1.0f);
  EXPECT_EQ(h.coreCount, 0);
  grid.coverage[3][2] = 128;
  h = tracker.computeObjectAverage(grid.brightness, grid.coverage, &halves, 'B');
  EXPECT_FLOAT_EQ(h.surface, 0.75f);
  EXPECT_FLOAT_EQ(h.average, (0.25f * 32 + 0.5f * 33) / 0.75f);
}

// Rectangles come from another processor: outside the grid, or not finite, they measure nothing.
TEST_F(Tracker, RectanglesOutsideTheGridOrNotFiniteMeasureNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const _sWindowtem r :
       {_sWindowtem{nan, 0.2f, 0.1f, 0.1f}, _sWindowtem{0.2f, nan, 0.1f, 0.1f},
        _sWindowtem{0.2f, 0.2f, inf, 0.1f}, _sWindowtem{-inf, 0.2f, inf, 0.1f},
        _sWindowtem{1.5f, 0.2f, 0.1f, 0.1f}, _sWindowtem{0.2f, -0.5f, 0.1f, 0.1f},
        _sWindowtem{3e38f, 3e38f, 3e38f, 3e38f}}) {
    const ts_object_average m =
        tracker.computeObjectAverage(grid.brightness, grid.coverage, &r, 'f');
    EXPECT_EQ(m.average, 0);
    EXPECT_EQ(m.surface, 0);
    EXPECT_EQ(m.coreCount, 0);
  }
  // Through a whole step too: the detection leaves an inactive entry and nothing predicted.
  Step({Face(5, nan, nan, nan, nan)});
  int average = -1, area = -1, nfAverage = -1, nfArea = -1;
  tracker.getFaceAverageAndWeight(&average, &area, &nfAverage, &nfArea);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(nfArea, 0);
}

TEST(TrackerCore, ABrightBackgroundIsCorrectedFromTheCore) {
  ts_object_average m{.average = 100, .surface = 20, .coreAverage = 40, .coreCount = 17, .zero = 0};
  EXPECT_TRUE(correctFaceAverageFromCore(&m));
  EXPECT_FLOAT_EQ(m.average, 0.25f * 100 + 0.75f * 40);
  for (const ts_object_average keep :
       {ts_object_average{
            .average = 100, .surface = 20, .coreAverage = 40, .coreCount = 1, .zero = 0},
        ts_object_average{
            .average = 100, .surface = 20, .coreAverage = 64, .coreCount = 17, .zero = 0}}) {
    ts_object_average copy = keep;
    EXPECT_FALSE(correctFaceAverageFromCore(&copy));
    EXPECT_EQ(copy.average, 100);
  }
}

TEST(TrackerInclusion, ACentredFaceScoresOneAndAFaceBesideTheBodyZero) {
  const _sWindowtem body{0.2f, 0.2f, 0.4f, 0.6f};
  EXPECT_FLOAT_EQ(rectInclusionScore({0.35f, 0.45f, 0.1f, 0.1f}, body), 1.0f);
  EXPECT_FLOAT_EQ(rectInclusionScore({0.7f, 0.3f, 0.1f, 0.1f}, body), 0.0f);
  EXPECT_FLOAT_EQ(rectInclusionScore({0.3f, 0.85f, 0.1f, 0.1f}, body), 0.0f);
}

// The prediction's speed limits: an average moves at most 0.67 stops a step (or 5 below 15), a
// surface at most -10 % / +43.75 % once it changes by a tile or more.
TEST_F(Tracker, BlendingLimitsHowFastAFaceAverageAndSurfaceMove) {
  struct Case {
    ts_object_average previous, target;
    float average, surface;
    uint8_t clip;
  };
  const auto m = [](float average, float surface) {
    return ts_object_average{
        .average = average, .surface = surface, .coreAverage = 0, .coreCount = 0, .zero = 0};
  };
  const Case cases[] = {
      {m(100, 4), m(200, 4), 100 * std::exp2(0.67f), 4, 0x4},
      {m(200, 4), m(100, 4), 200 * std::exp2(-0.67f), 4, 0x2},
      {m(10, 4), m(30, 4), 15, 4, 0x1},
      {m(120, 4), m(150, 4), 150, 4, 0},
      {m(100, 20), m(100, 2), 100, 18, 0x10},
      {m(100, 10), m(100, 20), 100, 14.375f, 0x20},
      {m(100, 10), m(100, 10.9f), 100, 10.9f, 0},
      {m(100, 0.03f), m(100, 2), 100, 0.0703f, 0x30},
  };
  for (const Case& c : cases) {
    uint8_t clip = 0;
    const ts_object_average r = tracker.blendFaceAverageAndWeight(c.previous, c.target, &clip);
    EXPECT_NEAR(r.average, c.average, 1e-3) << c.previous.average << " -> " << c.target.average;
    EXPECT_NEAR(r.surface, c.surface, 1e-4) << c.previous.surface << " -> " << c.target.surface;
    EXPECT_EQ(clip, c.clip);
  }
}

TEST_F(Tracker, AFaceReportedUnderANewIdentifierNearbyContinuesItsEntry) {
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)});
  Step({Face(9, 0.26f, 0.25f, 0.25f, 0.25f)});
  EXPECT_EQ(Find(5), nullptr);
  ASSERT_NE(Find(9), nullptr);
  EXPECT_EQ(Find(9)->hist, 66u);  // two steps of 33 ms
  EXPECT_EQ(Faces(), 1);
  // A detection without an identifier found by position keeps the entry's.
  Step({Face(0, 0.26f, 0.26f, 0.25f, 0.25f)});
  ASSERT_NE(Find(9), nullptr);
  EXPECT_EQ(Find(9)->hist, 99u);
  EXPECT_EQ(Faces(), 1);
}

TEST_F(Tracker, AFaceThatTurnsAwayAgesWhileTheDetectorStillReportsIt) {
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)});
  EXPECT_EQ(Find(5)->disp, 0);
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f, false)});
  EXPECT_EQ(Find(5)->disp, 33);
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f, false)});
  EXPECT_EQ(Find(5)->disp, 66);
}

TEST_F(Tracker, TheFrameIntervalIs33MsForTheFirstThreeStepsThenFollowsTheTimeCode) {
  const uint32_t expected[] = {33, 33, 33, 34, 33, 34, 34};  // no system configurator
  for (const uint32_t dt : expected) {
    Step({});
    EXPECT_EQ(tracker.frameInterval(), dt);
  }
}

TEST_F(Tracker, AFullTableOfFacesDropsTheNextFaceAndANewFaceReplacesASmallBody) {
  std::vector<_sROIItem> faces;
  for (uint32_t i = 0; i < 35; ++i) {
    faces.push_back(Face(i + 1, 0.02f + 0.16f * (i % 6), 0.02f + 0.16f * (i / 6), 0.05f, 0.05f));
  }
  Step(faces);
  EXPECT_EQ(Faces(), 34);
  EXPECT_EQ(Find(35), nullptr);

  tracker.reset();
  faces.resize(33);
  Step(faces, {Body(200, 0.0f, 0.9f, 0.1f, 0.1f)});
  EXPECT_EQ(Faces(), 33);
  EXPECT_EQ(Bodies(), 1);
  faces.push_back(Face(99, 0.02f + 0.16f * 3, 0.02f + 0.16f * 5, 0.05f, 0.05f));
  Step(faces, {});
  EXPECT_EQ(Faces(), 34);
  EXPECT_EQ(Bodies(), 0);
  EXPECT_NE(Find(99), nullptr);
}

// A lost face without a body fades over 400 ms: its target surface falls linearly, the prediction
// follows by at most 10 % a step, and the entry goes once it is older than 400 ms and predicts
// nothing any more.
TEST_F(Tracker, ALostFaceWithoutABodyFadesAndIsRemoved) {
  // A new face's predicted surface grows from 0.0703 tiles by at most 43.75 % a step.
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)});
  EXPECT_FLOAT_EQ(Find(5)->lastPrediction.surface, 0.0703f);
  for (int i = 0; i < 20; ++i) Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)});
  float previous = Find(5)->lastPrediction.surface;
  EXPECT_FLOAT_EQ(previous, 16.0f);
  int steps = 0;
  while (Find(5) != nullptr && steps < 100) {
    const uint16_t disp = Find(5)->disp;
    Step({});
    ++steps;
    if (const ts_DervoAE_TrackedObject* face = Find(5)) {
      EXPECT_LE(face->lastPrediction.surface, previous);
      EXPECT_GE(face->lastPrediction.surface, 0.9f * previous - 1e-4f);
      previous = face->lastPrediction.surface;
    } else {
      EXPECT_GT(disp + 34, 400);  // removed only after 400 ms
    }
  }
  EXPECT_EQ(Find(5), nullptr);
  EXPECT_EQ(Faces(), 0);
}

TEST_F(Tracker, ABodyReidentifiedAtTheSamePlaceIsMergedWithItsOldEntry) {
  for (int i = 0; i < 3; ++i) Step({}, {Body(7, 0.3f, 0.3f, 0.3f, 0.5f)});
  Step({});
  Step({});
  ASSERT_NE(Find(7), nullptr);
  Step({}, {Body(8, 0.31f, 0.3f, 0.3f, 0.5f)});
  EXPECT_EQ(Bodies(), 1);
  ASSERT_NE(Find(8), nullptr);
  EXPECT_EQ(Find(7), nullptr);
  EXPECT_EQ(Find(8)->disp, 0);
  EXPECT_EQ(Find(8)->hist, 99u);  // the old entry's history survives
}

// A face in a body is tied to it; once lost, the visible body keeps dragging the face and keeps it
// for 5 s instead of 400 ms.
TEST_F(Tracker, ABodyCarriesItsLostFace) {
  const auto body = [](float x) { return Body(50, x, 0.2f, 0.4f, 0.7f); };
  for (int i = 0; i < 20; ++i) Step({Face(5, 0.35f, 0.25f, 0.1f, 0.1f)}, {body(0.2f)});
  ASSERT_EQ(Find(5)->ass, 50u);
  ASSERT_EQ(Find(50)->ass, 5u);
  for (int i = 0; i < 20; ++i) Step({}, {body(0.2f + 0.01f * i)});
  const ts_DervoAE_TrackedObject* face = Find(5);
  ASSERT_NE(face, nullptr);  // 660 ms lost, still kept
  EXPECT_NEAR(face->rectangle.x, 0.35f + 0.19f, 1e-4);
  EXPECT_NEAR(face->rectangle.width, 0.1f, 1e-5);
  EXPECT_GT(face->lastPrediction.surface, 1.0f);
}

TEST_F(Tracker, WithoutFacesTheDeepShadowRecordStaysEmpty) {
  Step({});
  const sDeepShadowIndicators& d = tracker.getDeepShadowIndicators();
  EXPECT_EQ(d.inMin, 0xFFFF);
  EXPECT_EQ(d.inContrast, 0);
  EXPECT_EQ(d.outContrast, 0);
  // With a frontal face on dark tiles in a bright frame the shadow is deep.
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c)
      grid.brightness[r][c] = (r >= 4 && r < 8 && c >= 4 && c < 8) ? 20 + r : 400;
  }
  grid.brightness[5][5] = 130;
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)});
  EXPECT_EQ(d.inMin, 24);
  EXPECT_EQ(d.inMax, 130);
  EXPECT_EQ(d.outMax, 400);
  EXPECT_EQ(d.deep, 1);
}

TEST(TrackerInstances, OneTrackerForEachOfChannels0124) {
  EXPECT_EQ(getDervoTrackerForChannel(3), nullptr);
  EXPECT_EQ(getDervoTrackerForChannel(5), nullptr);
  EXPECT_EQ(getDervoTrackerForChannel(-1), nullptr);
  for (const int channel : {0, 1, 2, 4}) {
    ASSERT_NE(getDervoTrackerForChannel(channel), nullptr);
    EXPECT_EQ(getDervoTrackerForChannel(channel)->channel(), channel);
  }
  EXPECT_NE(getDervoTrackerForChannel(1), getDervoTrackerForChannel(2));
}

TEST(TrackerInput, WindowsMapThroughChannel0AndPairsWithoutAFactorStay) {
  face_test::ServeNode(nullptr);
  _sWindowtem r{0.4f, 0.4f, 0.2f, 0.2f};
  normalizeWindow(&r, 0, 1, 0.5f, 1, 1, 1);  // zoom by 0.5 about the centre
  EXPECT_FLOAT_EQ(r.x, 0.3f);
  EXPECT_FLOAT_EQ(r.width, 0.4f);
  r = {0.4f, 0.4f, 0.2f, 0.2f};
  normalizeWindow(&r, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f);  // no factor for 2 or 3: unchanged
  EXPECT_FLOAT_EQ(r.x, 0.4f);
  EXPECT_FLOAT_EQ(r.width, 0.2f);
  r = {0.4f, 0.4f, 0.2f, 0.2f};
  normalizeWindow(&r, 1, 4, 1, 2.0f, 0.5f, 1);  // 4 -> 0 by f2, then 0 -> 1 by f1
  EXPECT_FLOAT_EQ(r.width, 0.2f / 0.5f / 2.0f);
}

TEST(TrackerInput, TheNodeIsEmptyWhenTheServiceHasNone) {
  _sROIInfoNode node;
  node.faceCount = 3;
  face_test::ServeNode(nullptr);
  EXPECT_NE(getDpmNode(&node, 0, 0, -1, 1, 1, 1, 1), 0);
  EXPECT_EQ(node.faceCount, 0u);
  _sROIInfoNode served{};
  served.faceCount = 1;
  served.faces[0] = Face(4, 0.1f, 0.1f, 0.1f, 0.1f);
  face_test::ServeNode(&served);
  EXPECT_EQ(getDpmNode(&node, 0, 0, -1, 1, 1, 1, 1), 0);
  EXPECT_EQ(node.faceCount, 1u);
  EXPECT_EQ(node.faces[0].identifier, 4u);
}

TEST_F(Tracker, TheOverlayIsSentOnlyWithItsDebugFlag) {
  face_test::ServeNode(nullptr);
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)}, {Body(50, 0.2f, 0.2f, 0.4f, 0.7f)});
  EXPECT_EQ(face_test::OverlayNodes(0), 0u);
  setDervov2DebugFlags(dervo_flags::kOverlay);
  Step({Face(5, 0.25f, 0.25f, 0.25f, 0.25f)}, {Body(50, 0.2f, 0.2f, 0.4f, 0.7f)});
  EXPECT_EQ(face_test::OverlayNodes(0), 1u);
  EXPECT_EQ(face_test::LastOverlayCount(), 2u);
}

}  // namespace
