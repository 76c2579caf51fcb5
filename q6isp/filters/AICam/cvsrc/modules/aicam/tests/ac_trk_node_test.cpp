// The tracker through its entry points, as the algorithm container drives it, against closed
// forms: scenario 2's face over the detector's schedule, a score-map peak moving the box by the
// least-squares vertex, the loss test, an overflow of network slots, the errors and the
// external-state regions.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/core/CLogger.h"

namespace {

std::string& LogText() {
  static std::string text;
  return text;
}

int CaptureLine(const char* format, va_list arguments) {
  char line[512];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  LogText() += line;
  return length;
}

/// The logger's lines while it lives.
class LogCapture {
 public:
  LogCapture() : logger_(CaptureLine, std::vsnprintf) { LogText().clear(); }
  std::string Take() { return std::exchange(LogText(), {}); }

 private:
  CLogger logger_;
};

constexpr uint32_t kFrameWidth = 608;  ///< The detection frame of scenario 2.
constexpr uint32_t kFrameHeight = 380;
constexpr uint32_t kMapSide = 17;

/// Scenario 2's face as the detector reports it with its low thresholds.
AcFace ScenarioFace() {
  AcFace face{};
  face.id = 1;
  face.x = 308.672f;
  face.y = 166.282f;
  face.width = 70.102f;
  face.height = 70.102f;
  face.confidence = 918;
  face.roll = 240;
  face.yaw = 90;
  face.valid = 1;
  face.square = 1;
  return face;
}

AcInputPyramidInfo ScenarioPyramid() {
  AcInputPyramidInfo pyramid{};
  pyramid.format = 1;
  pyramid.numLevels = 3;
  const uint32_t widths[3] = {1280, 640, 320};
  const uint32_t heights[3] = {800, 400, 200};
  for (uint32_t level = 0; level < 3; ++level) {
    pyramid.levelWidth[level] = widths[level];
    pyramid.levelHeight[level] = heights[level];
    pyramid.strides[level] = {2 * widths[level], 2 * widths[level]};
  }
  return pyramid;
}

uint16_t Half(float value) { return std::bit_cast<uint16_t>(static_cast<_Float16>(value)); }

/// One cell of a 17 × 17 map set, the rest 0.
struct MapCell {
  uint32_t row;
  uint32_t column;
  float value;
};

/// The tracker of one channel with its buffers, started as the container starts it.
class Tracker {
 public:
  explicit Tracker(uint8_t everyFrame = 0) {
    EXPECT_EQ(AcTrkCreate(&handle_, &everyFrame, state_.get()), kAcSuccess);
    EXPECT_EQ(AcTrkGetParams(handle_, state_.get(), &params_), kAcSuccess);
    search_.resize(params_.searchInputSize);
    exemplar_.resize(params_.exemplarInputSize);
    kernels_.resize(params_.kernelSize);
    maps_.resize(params_.scoreMapSize);
    pointers_.searchCrops = {Address(search_), params_.searchInputSize};
    pointers_.exemplarCrops = {Address(exemplar_), params_.exemplarInputSize};
    pointers_.kernels = {Address(kernels_), params_.kernelSize};
    pointers_.scoreMaps = {Address(maps_), params_.scoreMapSize};
    control_.width = kFrameWidth;
    control_.height = kFrameHeight;
    control_.pyramid = ScenarioPyramid();
    EXPECT_EQ(AcTrkStop(handle_, state_.get()), kAcSuccess);
    EXPECT_EQ(AcTrkStart(handle_, state_.get()), kAcSuccess);
    EXPECT_EQ(AcTrkDetUseLowThresholds(handle_, true), kAcSuccess);
  }
  ~Tracker() { EXPECT_EQ(AcTrkDestroy(handle_), kAcSuccess); }

  bool DetectorFrame() {
    AcTrkDetScheduleInfo info{};
    EXPECT_EQ(AcTrkGetDetScheduleInfo(handle_, state_.get(), &info), kAcSuccess);
    return info.runDetection != 0;
  }

  /// A frame as the filter runs it: detections only where the schedule asks for them (the
  /// result's counts cleared otherwise), the maps of every searched slot `fill` but for `cells`.
  AcStatus Frame(const std::vector<AcFace>& faces, const std::vector<AcObject>& objects = {},
                 const std::vector<MapCell>& cells = {}, float fill = 0) {
    std::memset(result_.get(), 0, sizeof *result_);
    result_->modelInfo.numModels = 1;  // the detector's
    if (DetectorFrame()) {
      for (const AcFace& face : faces) result_->faces[result_->numFaces++] = face;
      for (const AcObject& object : objects) result_->objects[result_->numObjects++] = object;
    }
    if (const AcStatus status = AcTrkPreProcess(handle_, &control_, result_.get(), state_.get(),
                                                &pointers_, &crops_, &buffers_);
        status != kAcSuccess) {
      return status;
    }
    std::fill(maps_.begin(), maps_.end(), 0);
    for (uint32_t slot = 0; slot < crops_.numSearchSlots; ++slot) {
      if (crops_.searchCrops[slot].valid == 0) continue;
      for (uint32_t row = 0; row < kMapSide; ++row) {
        for (uint32_t column = 0; column < kMapSide; ++column) {
          SetCell(buffers_.scoreMaps[slot], {row, column, fill});
        }
      }
      for (const MapCell& cell : cells) SetCell(buffers_.scoreMaps[slot], cell);
    }
    return AcTrkPostProcess(handle_, &control_, &pointers_, state_.get(), result_.get());
  }

  AcTrkHandle* handle() { return handle_; }
  AcTrkNodeState& state() { return *state_; }
  const AcResult& result() const { return *result_; }
  const AcTrkNetInputCropControls& crops() const { return crops_; }
  AcTrkNetBufferPointers& pointers() { return pointers_; }

 private:
  static uint64_t Address(std::vector<uint8_t>& bytes) {
    return reinterpret_cast<uintptr_t>(bytes.data());
  }

  static void SetCell(const BmBuffer& view, const MapCell& cell) {
    const uint16_t half = Half(cell.value);
    std::memcpy(view.data + cell.row * view.stride + 2 * cell.column, &half, sizeof half);
  }

  AcTrkHandle* handle_ = nullptr;
  std::unique_ptr<AcTrkNodeState> state_ = std::make_unique<AcTrkNodeState>();
  std::unique_ptr<AcResult> result_ = std::make_unique<AcResult>();
  AcTrkParams params_{};
  std::vector<uint8_t> search_, exemplar_, kernels_, maps_;
  AcTrkNetBufferPointers pointers_{};
  AcTrkNetBuffers buffers_{};
  AcTrkNetInputCropControls crops_{};
  AcTrkControl control_{};
};

TEST(Tracker, TheBuiltInConfigurationSizesTheNetworkBuffers) {
  Tracker tracker;
  AcTrkParams p{};
  ASSERT_EQ(AcTrkGetParams(tracker.handle(), &tracker.state(), &p), kAcSuccess);
  EXPECT_EQ(p.searchInputSize, 655360u);  // round64(4 · 128) · 10 · 128
  EXPECT_EQ(p.exemplarInputSize, 163840u);
  EXPECT_EQ(p.kernelSize, 163840u);   // round64(2 · 36) · 10 · 1 · 128
  EXPECT_EQ(p.scoreMapSize, 10880u);  // 17 · 10 · round64(34) · 1
  EXPECT_STREQ(p.searchInputName, "instance_image/q");
  EXPECT_STREQ(p.crossCorrelationProcedureNames[10], "procedure_10");
  EXPECT_EQ(p.exemplarProcedureNames[0][0], '\0');
}

TEST(Tracker, TheBuiltInWindowIsTheNormalisedHannProduct) {
  AcTrkNodeConfig config;
  const auto& raw = q6isp::board174::aicam_tracker::kAcTrkNodeConfigDefaultRawData;
  ASSERT_EQ(sizeof raw, sizeof config);
  std::memcpy(&config, raw, sizeof config);
  double sum = 0;
  for (uint32_t row = 0; row < kMapSide; ++row) {
    for (uint32_t column = 0; column < kMapSide; ++column) {
      const double w = (0.5 - 0.5 * std::cos(2 * std::numbers::pi * row / 16)) *
                       (0.5 - 0.5 * std::cos(2 * std::numbers::pi * column / 16)) / 64;
      EXPECT_NEAR(config.window[row * kMapSide + column], w, 1e-9);
      sum += config.window[row * kMapSide + column];
    }
  }
  EXPECT_NEAR(sum, 1.0, 1e-6);
  EXPECT_EQ(config.window[8 * kMapSide + 8], 0.015625f);
  EXPECT_EQ(config.window[kMapSide * kMapSide], 0.0f);
}

TEST(Tracker, WithoutTrackedFramesTheScheduleAsksForTheDetectorEveryFrame) {
  // With tracking off the filter never pre- or post-processes: the detector runs on every frame.
  Tracker tracker;
  for (int frame = 0; frame < 7; ++frame) EXPECT_TRUE(tracker.DetectorFrame()) << frame;
}

TEST(Tracker, FollowsScenarioTwosFaceWithTheDetectorEveryFifthFrame) {
  Tracker tracker;
  const AcFace face = ScenarioFace();
  for (uint32_t frame = 0; frame <= 10; ++frame) {
    const bool detector = tracker.DetectorFrame();
    EXPECT_EQ(detector, frame % 5 == 0) << "frame " << frame;
    ASSERT_EQ(tracker.Frame({face}), kAcSuccess) << "frame " << frame;
    const AcResult& r = tracker.result();
    ASSERT_EQ(r.numFaces, 1u) << "frame " << frame;
    const AcFace& reported = r.faces[0];
    EXPECT_EQ(reported.id, 1u);
    // The detector's 918 from its low threshold 0.4 to the tracker's 0.59:
    // (0.4 + 0.6 · 0.918 − 0.59) / 0.41 = 0.88049.
    EXPECT_EQ(reported.confidence, 880);
    EXPECT_EQ(reported.carried, frame == 0 ? 0u : 1u) << "frame " << frame;
    // Zero score maps: the window alone peaks at the centre, with no sub-cell offset.
    EXPECT_NEAR(reported.x, face.x, 1e-3f) << "frame " << frame;
    EXPECT_NEAR(reported.y, face.y, 1e-3f) << "frame " << frame;
    EXPECT_EQ(reported.width, face.width);
    EXPECT_EQ(r.numObjects, 0u);
    // New or re-matched: an exemplar crop; in between: a search crop.
    EXPECT_EQ(tracker.crops().numExemplarSlots, detector ? 1u : 0u) << "frame " << frame;
    EXPECT_EQ(tracker.crops().numSearchSlots, detector ? 0u : 1u) << "frame " << frame;
    EXPECT_EQ(r.modelInfo.numModels, 2u);
    EXPECT_STREQ(r.modelInfo.modelNames[1], "trk");
    EXPECT_STREQ(r.modelInfo.modelVersions[1], "3.7");
    EXPECT_EQ(std::string(r.modelInfo.commitHash, 8), "1ccfab15");
  }
}

/// The vertex of y = a·x² + b·x + c fitted to p at x = 0 … 4 by the normal equations, minus 2.
double LeastSquaresOffset(const double p[5]) {
  double sx[5] = {}, sxy[3] = {};
  for (int x = 0; x < 5; ++x) {
    for (int k = 0; k < 5; ++k) sx[k] += std::pow(x, k);
    for (int k = 0; k < 3; ++k) sxy[k] += std::pow(x, k) * p[x];
  }
  const double m[3][3] = {{sx[4], sx[3], sx[2]}, {sx[3], sx[2], sx[1]}, {sx[2], sx[1], sx[0]}};
  const auto det3 = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double ma[3][3], mb[3][3];
  std::memcpy(ma, m, sizeof m);
  std::memcpy(mb, m, sizeof m);
  const double rhs[3] = {sxy[2], sxy[1], sxy[0]};
  for (int r = 0; r < 3; ++r) {
    ma[r][0] = rhs[r];
    mb[r][1] = rhs[r];
  }
  const double a = det3(ma) / det3(m);
  const double b = det3(mb) / det3(m);
  return -b / (2 * a) - 2;
}

/// The motion window at (row, column): the normalised Hann product.
double Window(int row, int column) {
  const auto w = [](int i) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / 16); };
  return w(row) * w(column) / 64;
}

/// The search crop is twice the exemplar side 2 · 70.102; a cell is 4 of 128 network pixels.
constexpr double kSearchWidth = 2 * 140.204;

TEST(Tracker, AFaceAtTheFramesLeftEdgeStaysPutOnZeroMaps) {
  // At x = 20 the centre is 55.051 from the edge: the exemplar shrinks to 2 · 55.051 and the
  // search crop of 220.204 would start 55.051 left of the frame, 8 cells of 128 / 220.204 / 4.
  // The window moves 8 cells left, its peak to column 0, and the box's move back by 8 cells is
  // undone by the shift: zero maps leave the box where it was.
  Tracker tracker;
  AcFace face = ScenarioFace();
  face.x = 20;
  ASSERT_EQ(tracker.Frame({face}), kAcSuccess);
  for (int frame = 1; frame < 5; ++frame) {
    ASSERT_EQ(tracker.Frame({}), kAcSuccess);
    ASSERT_EQ(tracker.result().numFaces, 1u) << "frame " << frame;
    EXPECT_NEAR(tracker.result().faces[0].x, face.x, 1e-2f) << "frame " << frame;
    EXPECT_NEAR(tracker.result().faces[0].y, face.y, 1e-2f) << "frame " << frame;
  }
}

TEST(Tracker, ThePeakMovesTheBoxByTheLeastSquaresVertex) {
  Tracker tracker;
  const AcFace face = ScenarioFace();
  ASSERT_EQ(tracker.Frame({face}), kAcSuccess);
  // A single cell at row 8, column 12: normalised it is 1, blended 0.75 + 0.25 · window there.
  ASSERT_EQ(tracker.Frame({}, {}, {{8, 12, 4.0f}}), kAcSuccess);
  ASSERT_EQ(tracker.result().numFaces, 1u);
  // The horizontal profile through (8, 12): columns 10 to 14; the vertical one is symmetric.
  double p[5];
  for (int i = 0; i < 5; ++i) p[i] = 0.25 * Window(8, 10 + i) + (i == 2 ? 0.75 : 0);
  const double dx = kSearchWidth * (12 + LeastSquaresOffset(p) - 8) * 4 / 128;
  EXPECT_NEAR(tracker.result().faces[0].x, face.x + dx, 2e-3);
  EXPECT_NEAR(tracker.result().faces[0].y, face.y, 2e-3);
}

TEST(Tracker, APeakOnTheMapsEdgeTakesZerosBeyondTheRightAndMirrorsBeyondTheLeft) {
  // Two cells of row 8, 4 at the edge and 3.5 beside it, normalised to 8/15 and 7/15; the
  // vertical profile through the edge column is 0, 0, 0.4, 0, 0 (the window is 0 there).
  const auto blended = [](int column, double share) {
    return 0.75 * share + 0.25 * Window(8, column);
  };
  struct Case {
    uint32_t edge, inner;
    double profile[5];
  };
  const double v[5] = {0, 0, 0.4, 0, 0};
  const Case cases[] = {
      // Right: columns 14 to 16, then 0 past the edge.
      {16, 15, {blended(14, 0), blended(15, 7.0 / 15), blended(16, 8.0 / 15), 0, 0}},
      // Left: columns 0 to 2; before the edge (H(4 − i) + V(i)) / 2.
      {0,
       1,
       {(blended(2, 0) + v[0]) / 2, (blended(1, 7.0 / 15) + v[1]) / 2, blended(0, 8.0 / 15),
        blended(1, 7.0 / 15), blended(2, 0)}},
  };
  for (const Case& c : cases) {
    Tracker tracker;
    const AcFace face = ScenarioFace();
    ASSERT_EQ(tracker.Frame({face}), kAcSuccess);
    ASSERT_EQ(tracker.Frame({}, {}, {{8, c.edge, 4.0f}, {8, c.inner, 3.5f}}), kAcSuccess);
    ASSERT_EQ(tracker.result().numFaces, 1u);
    const double dx = kSearchWidth * (c.edge + LeastSquaresOffset(c.profile) - 8) * 4 / 128;
    EXPECT_NEAR(tracker.result().faces[0].x, face.x + dx, 2e-3) << "edge column " << c.edge;
    EXPECT_NEAR(tracker.result().faces[0].y, face.y, 2e-3) << "edge column " << c.edge;
  }
}

TEST(Tracker, ABimodalProfileMovesTheBoxNoFurtherThanTheProfilesEnd) {
  // Row 8 holds 3.5, 0, 4, 1 and 9/8 in columns 8 to 12: through the peak at column 10 the
  // horizontal profile is about 0.277, 0.004, 0.315, 0.081, 0.090, a parabola opening upwards
  // (a = 0.0013, b = −0.035) whose vertex lies 13.5 positions along. The offset stops at the
  // profile's last position, 2 cells right of the peak.
  Tracker tracker;
  const AcFace face = ScenarioFace();
  ASSERT_EQ(tracker.Frame({face}), kAcSuccess);
  ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, 3.5f}, {8, 10, 4.0f}, {8, 11, 1.0f}, {8, 12, 1.125f}}),
            kAcSuccess);
  ASSERT_EQ(tracker.result().numFaces, 1u);
  const double dx = kSearchWidth * (10 + 2 - 8) * 4 / 128;
  EXPECT_NEAR(tracker.result().faces[0].x, face.x + dx, 2e-3);
  EXPECT_NEAR(tracker.result().faces[0].y, face.y, 2e-3);
}

TEST(Tracker, TheLossTestKeepsAFaceThroughADropAndLosesAnObjectAfterThreeMisses) {
  // The maps are a single centre cell above the rest: normalised alike, they do not diverge.
  const auto logit = [](float score) { return std::log(score / (1 - score)); };
  {
    Tracker tracker;
    ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
    ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, logit(0.9f)}}), kAcSuccess);
    // Drop 0.3 > 0.25 with no rise in divergence: the normal check, 0.6 ≥ 0.5.
    ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, logit(0.6f)}}), kAcSuccess);
    EXPECT_EQ(tracker.result().numFaces, 1u);
  }
  {
    Tracker tracker;
    AcObject object{5, 2, 308.672f, 166.282f, 70.102f, 70.102f, 918, 0};
    ASSERT_EQ(tracker.Frame({}, {object}), kAcSuccess);
    ASSERT_EQ(tracker.result().numObjects, 1u);
    // 918 from the detector's 0.3 to the tracker's 0.76 for type 2.
    EXPECT_EQ(tracker.result().objects[0].confidence, 761);
    ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, logit(0.9f)}}), kAcSuccess);
    // Drop 0.6 > 0.52 and a score below 0.5: a miss each frame, lost after the third.
    for (uint32_t miss = 1; miss <= 3; ++miss) {
      ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, logit(0.3f)}}, -4.0f), kAcSuccess);
      EXPECT_EQ(tracker.result().numObjects, miss < 3 ? 1u : 0u) << "miss " << miss;
    }
  }
}

TEST(Tracker, AFaceWhoseMapDivergesFromItsReferenceIsLostWhenItsScoreIsBelowTheHighMark) {
  // The reference (first frame after the match): 4 and 3.9 side by side, normalised p = 4/7.9,
  // q = 3.9/7.9. A frame of the same shape does not diverge; one of 1 and 0.125 (p' = 8/9,
  // q' = 1/9) diverges by p·ln(p/p') + q·ln(q/q') = 0.452 > 0.13 with a score of
  // 1 / (1 + e⁻¹) = 0.731 below 0.8: lost. Its drop from 0.982 (0.251 > 0.25) leads the face
  // set to the divergence check, whose rise from the first measure is 0: no miss.
  struct Case {
    float peak, beside;
    uint32_t faces;
  };
  const Case cases[] = {{1.0f, 0.975f, 1}, {1.0f, 0.125f, 0}};
  for (const Case& c : cases) {
    Tracker tracker;
    ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
    ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, 4.0f}, {8, 9, 3.9f}}), kAcSuccess);
    ASSERT_EQ(tracker.Frame({}, {}, {{8, 8, c.peak}, {8, 9, c.beside}}), kAcSuccess);
    EXPECT_EQ(tracker.result().numFaces, c.faces) << "beside " << c.beside;
  }
}

TEST(Tracker, ATrackedFaceThatANewTrackOverlapsIsWithdrawnOnTheDetectorFrame) {
  Tracker tracker;
  const AcFace face = ScenarioFace();
  for (int frame = 0; frame < 5; ++frame) ASSERT_EQ(tracker.Frame({face}), kAcSuccess);
  // On the next detector frame a far face takes the face's row of the assignment (both cost 1),
  // and an object a third of a box to the right (IoU 0.5, no match across classes below 0.7)
  // starts a track. The face, tracked in place, overlaps it by more than 0.25: a duplicate.
  AcFace far = face;
  far.x = 50;
  far.y = 250;
  const AcObject object{9, 2, face.x + face.width / 3, face.y, face.width, face.height, 918, 0};
  ASSERT_TRUE(tracker.DetectorFrame());
  ASSERT_EQ(tracker.Frame({far}, {object}), kAcSuccess);
  EXPECT_EQ(tracker.result().numFaces, 0u);
  ASSERT_EQ(tracker.result().numObjects, 1u);
  EXPECT_EQ(tracker.result().objects[0].id, 2u);
  EXPECT_EQ(tracker.result().objects[0].carried, 0u);
}

TEST(Tracker, ScoreMapsOfNoNumbersOrInfinitiesAreReadSafely) {
  // The maps come from another processor: whatever they hold, the frames go on.
  const float inf = std::numeric_limits<float>::infinity();
  for (const float fill : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 65504.0f}) {
    Tracker tracker;
    ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
    for (int frame = 1; frame < 11; ++frame) {
      ASSERT_EQ(tracker.Frame({ScenarioFace()}, {}, {{8, 8, inf}}, fill), kAcSuccess)
          << "fill " << fill << " frame " << frame;
      EXPECT_LE(tracker.result().numFaces, 1u);
    }
  }
}

TEST(Tracker, ReportsTheErrorsOfItsCallers) {
  LogCapture log;
  Tracker tracker;
  ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
  ASSERT_EQ(tracker.Frame({}), kAcSuccess);

  // Post-processing without pre-processing.
  AcResult result{};
  AcTrkControl control{};
  EXPECT_EQ(
      AcTrkPostProcess(tracker.handle(), &control, &tracker.pointers(), &tracker.state(), &result),
      kAcInvalidArgument);
  EXPECT_NE(log.Take().find("Tracker post-process must follow successful pre-process\n"),
            std::string::npos);

  // A detection on frame 2 of 5; the frame after still runs.
  tracker.state().framesSinceDetection = 2;
  AcTrkNetInputCropControls crops{};
  AcTrkNetBuffers buffers{};
  control.width = kFrameWidth;
  control.height = kFrameHeight;
  control.pyramid = ScenarioPyramid();
  result.numFaces = 1;
  result.faces[0] = ScenarioFace();
  EXPECT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            kAcStateVersionMismatch);
  EXPECT_NE(log.Take().find("Detector not expected to run on this frame (frame counter is 2, "
                            "number of detected objects is 1)\n"),
            std::string::npos);
  EXPECT_EQ(tracker.Frame({}), kAcSuccess);

  // Initialising from detections while a face is tracked.
  control.initWithDetections = 1;
  tracker.state().framesSinceDetection = 0;
  EXPECT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            -8);
  EXPECT_NE(log.Take().find("kAcTrkNodePreProcessFlag_InitWithDetResults allowed only at first "
                            "frame!\n"),
            std::string::npos);

  // Another state version.
  tracker.state().version = 2;
  EXPECT_EQ(AcTrkStart(tracker.handle(), &tracker.state()), kAcStateVersionMismatch);
  EXPECT_NE(log.Take().find("Incorrect trk node state version (2 vs 1)\n"), std::string::npos);
  tracker.state().version = 1;

  // Buffers smaller than the parameters ask.
  tracker.pointers().kernels.size -= 1;
  control.initWithDetections = 0;
  EXPECT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            kAcInvalidArgument);
  EXPECT_EQ(AcTrkDestroy(nullptr), kAcInvalidArgument);
}

TEST(Tracker, ARestartAfterAFrameLeftUnfinishedTakesTheNextFrame) {
  Tracker tracker;
  ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
  // Pre-processed, then the networks never answer: no post-processing.
  AcResult result{};
  AcTrkControl control{kFrameWidth, kFrameHeight, ScenarioPyramid(), 0, 0, 0, 0};
  AcTrkNetInputCropControls crops{};
  AcTrkNetBuffers buffers{};
  ASSERT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            kAcSuccess);
  EXPECT_EQ(AcTrkStart(tracker.handle(), &tracker.state()), kAcSuccess);
  EXPECT_TRUE(tracker.DetectorFrame());
  ASSERT_EQ(tracker.Frame({ScenarioFace()}), kAcSuccess);
  ASSERT_EQ(tracker.result().numFaces, 1u);
  EXPECT_EQ(tracker.result().faces[0].id, 2u);  // a new track: identifiers only grow
  EXPECT_EQ(tracker.result().faces[0].carried, 0u);
}

TEST(Tracker, InitialisedFromDetectionsTheObjectsKeepTheDetectorsNumbers) {
  Tracker tracker;
  AcResult result{};
  result.numFaces = 2;
  result.faces[0] = ScenarioFace();
  result.faces[0].id = 7;
  result.faces[1] = ScenarioFace();
  result.faces[1].x = 100;
  result.faces[1].confidence = 1;  // the weakest: no object
  AcTrkControl control{kFrameWidth, kFrameHeight, ScenarioPyramid(), 0, 0, 1, 0};
  AcTrkNetInputCropControls crops{};
  AcTrkNetBuffers buffers{};
  ASSERT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            kAcSuccess);
  ASSERT_EQ(tracker.state().numObjects, 1u);
  EXPECT_EQ(tracker.state().objects[0].face.id, 7u);
  EXPECT_EQ(tracker.state().objects[0].age, 1u);  // created at 0, then matched to itself
  EXPECT_EQ(crops.numExemplarSlots, 1u);
  ASSERT_EQ(
      AcTrkPostProcess(tracker.handle(), &control, &tracker.pointers(), &tracker.state(), &result),
      kAcSuccess);
  ASSERT_EQ(result.numFaces, 1u);
  EXPECT_EQ(result.faces[0].id, 7u);

  // The restart flag forgets it: the next detection starts track 1.
  control.initWithDetections = 0;
  control.restart = 1;
  result.numFaces = 1;
  result.faces[0] = ScenarioFace();
  ASSERT_EQ(AcTrkPreProcess(tracker.handle(), &control, &result, &tracker.state(),
                            &tracker.pointers(), &crops, &buffers),
            kAcSuccess);
  ASSERT_EQ(tracker.state().numObjects, 1u);
  EXPECT_EQ(tracker.state().objects[0].face.id, 1u);
}

TEST(Tracker, OlderObjectsGiveWayToYoungerOnesTheyOverlap) {
  struct Given {
    uint32_t id, age, type;
    float x, y, side;
  };
  // By age: 2 (id 2) keeps; id 1 covers 60 of its 100 columns (0.6 of the smaller area > 0.5);
  // id 6 covers exactly half (kept); id 5 lies inside it (1.0, although IoU is 0.04); id 3 is of
  // another type; id 4 is far away.
  const Given given[] = {{1, 5, 0, 40, 0, 100},   {2, 2, 0, 0, 0, 100},  {3, 7, 2, 0, 0, 100},
                         {4, 9, 0, 300, 300, 20}, {5, 8, 0, 10, 10, 20}, {6, 6, 0, 0, 50, 100}};
  std::vector<AcTrkObject> objects;
  for (const Given& g : given) {
    AcTrkObject object{};
    object.face.id = g.id;
    object.face.type = g.type;
    object.face.x = g.x;
    object.face.y = g.y;
    object.face.width = g.side;
    object.face.height = g.side;
    object.age = g.age;
    objects.push_back(object);
  }
  const auto ids = [&](uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(objects[i].face.id);
    return out;
  };
  uint32_t count = acTrkObjectRemoveOldOverlapObjects(objects.data(), 6, 0.5f);
  EXPECT_EQ(ids(count), (std::vector<uint32_t>{2, 6, 3, 4}));
  // Across types by intersection over union: id 3 has id 2's box (1.0 > 0.8); id 6 has a third
  // of the union (50 × 100 of 15,000) and stays.
  count = acTrkObjectRemoveOldCrossClassOverlapObjects(objects.data(), count, 0.8f);
  EXPECT_EQ(ids(count), (std::vector<uint32_t>{2, 6, 4}));
}

TEST(Tracker, ExternalStateJoinsRegionsThatFollowEachOther) {
  Tracker tracker;
  AcTrkNodeState* state = &tracker.state();
  const uint64_t end = reinterpret_cast<uintptr_t>(state) + sizeof *state;
  struct Case {
    uint64_t exemplar, kernels;
    uint32_t count;
    uint32_t firstSize;
  };
  const Case cases[] = {
      {0x1000, 0x9000, 3, sizeof *state},                // apart
      {0x1000, 0x1000 + 4000, 2, sizeof *state},         // kernels after the exemplars
      {end, 0x9000, 2, sizeof *state + 4000},            // exemplars after the state
      {end, end + 4000, 1, sizeof *state + 4000 + 500},  // all in a row
  };
  for (const Case& c : cases) {
    AcTrkNetBufferPointers pointers{};
    pointers.exemplarCrops = {c.exemplar, 4000};
    pointers.kernels = {c.kernels, 500};
    AcTrkExtStateRegions regions{};
    ASSERT_EQ(AcTrkGetExtState(tracker.handle(), state, &pointers, &regions), kAcSuccess);
    const uint32_t count = regions.count;  // copies of the packed fields
    const uint64_t address = regions.regions[0].address;
    const uint32_t size = regions.regions[0].size;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(state));
    EXPECT_EQ(size, c.firstSize);
  }
  AcTrkNetBufferPointers missing{};
  missing.exemplarCrops = {0x1000, 4000};
  AcTrkExtStateRegions regions{};
  EXPECT_EQ(AcTrkGetExtState(tracker.handle(), state, &missing, &regions), kAcInvalidArgument);
}

/// A node of the built-in configuration with two network slots only.
class TwoSlotNode : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& raw = q6isp::board174::aicam_tracker::kAcTrkNodeConfigDefaultRawData;
    std::memcpy(config_.get(), raw, sizeof raw);
    config_->maxTrackCount = 2;
    state_->version = 1;
    state_->phase = kAcTrkPhaseCreated;
    ASSERT_EQ(node_->init(config_.get(), false, state_.get()), kAcSuccess);
  }

  std::unique_ptr<AcTrkNodeConfig> config_ = std::make_unique<AcTrkNodeConfig>();
  std::unique_ptr<AcTrkNodeState> state_ = std::make_unique<AcTrkNodeState>();
  std::unique_ptr<AcTrkNode> node_ = std::make_unique<AcTrkNode>();
};

TEST_F(TwoSlotNode, MoreObjectsThanSlotsRunNoNetworkAndReportTheBoxesAsTheyAre) {
  AcFace faces[3] = {ScenarioFace(), ScenarioFace(), ScenarioFace()};
  faces[1].x = 100;
  faces[2].x = 480;
  const AcInputPyramidInfo pyramid = ScenarioPyramid();
  AcTrkNetBuffers buffers{};
  AcTrkNetInputCropControls crops{};
  ASSERT_EQ(node_->preProcess(kFrameWidth, kFrameHeight, &pyramid, faces, 3, 0, state_.get(),
                              &buffers, &crops),
            kAcSuccess);
  EXPECT_EQ(state_->numObjects, 3u);
  EXPECT_EQ(state_->overflow, 1);
  EXPECT_EQ(crops.numExemplarSlots, 0u);
  EXPECT_EQ(crops.numSearchSlots, 0u);
  for (const AcCropResizeCfg& crop : crops.exemplarCrops) EXPECT_EQ(crop.valid, 0);

  AcFace reports[kAcTrkMaxReports];
  uint32_t reportCount = 0;
  ASSERT_EQ(node_->postProcess(buffers.scoreMaps, 3, state_.get(), reports, kAcTrkMaxReports,
                               &reportCount),
            kAcSuccess);
  ASSERT_EQ(reportCount, 3u);
  EXPECT_EQ(reports[0].x, 308.672f);
  EXPECT_EQ(reports[1].x, 100.0f);
  EXPECT_EQ(reports[2].x, 480.0f);
  EXPECT_EQ(state_->framesSinceDetection, 0u);  // the next frame is a detector frame
}

}  // namespace
