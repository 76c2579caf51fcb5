// The detection node and its box decoder on the built-in face configuration, against values
// computed here from the outputs' definition: the single face of the AI camera's tracking
// scenario, the objectness search's gates, the threshold sets, the limits on faces and objects and
// the overflow gate; and the built-in configuration against its anchor rule.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/det_outputs.h"

namespace {

using det_test::Cell;
using det_test::DetOutputs;
using det_test::PassObjectness;
using det_test::SetBox;
using det_test::SetClass;

/// The class-output scale of scale 1 and the box-output scale of scale 1.
constexpr double kClassScale1 = 0.03365;
constexpr double kBoxScale1 = 0.00684;

class DetNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(node_->init(nullptr, &state_, kAcDetNetFace), kAcSuccess);
    ASSERT_EQ(node_->getParams(&state_, params_.get(), kAcDetParamsFace), kAcSuccess);
    outputs_ = std::make_unique<DetOutputs>(*params_);
  }

  const AcDetNodeConfig& config() const { return node_->config(); }

  AcResult& Run() {
    *result_ = AcResult{};
    EXPECT_EQ(node_->postProcessDet(outputs_->views(), kAcDetNumOutputs, &state_, result_.get()),
              kAcSuccess);
    return *result_;
  }

  /// A class-`channel` candidate at the cell with the given class logits and a box of zeros.
  void Candidate(const Cell& cell, uint32_t channel, int8_t value, int8_t background = 0) {
    PassObjectness(*outputs_, config(), cell);
    SetClass(*outputs_, config(), cell, 0, background);
    SetClass(*outputs_, config(), cell, channel, value);
    SetBox(*outputs_, cell, 0, 0, 0, 0);
  }

  AcDetNodeState state_{kAcNodeStateVersion, kAcDetPhaseCreated, 0};
  std::unique_ptr<AcDetNode> node_ = std::make_unique<AcDetNode>();
  std::unique_ptr<AcDetParams> params_ = std::make_unique<AcDetParams>();
  std::unique_ptr<AcResult> result_ = std::make_unique<AcResult>();
  std::unique_ptr<DetOutputs> outputs_;
};

/// The tracking scenario's face: scale 1, anchor 5 (square, of size sqrt(40.32 · 89.6)), cell
/// (20, 12), classes 0 and 1 at 0 and 90, box 20, −15, 34, 10, roll bin 10 and yaw bin 4 at 50.
void ScenarioFace(DetOutputs& out, const AcDetNodeConfig& c) {
  const Cell cell{.scale = 1, .anchor = 5, .x = 20, .y = 12};
  PassObjectness(out, c, cell);
  SetClass(out, c, cell, 0, 0);
  SetClass(out, c, cell, 1, 90);
  SetBox(out, cell, 20, -15, 34, 10);
  out.Set(AcDetOutputIndex::Roll(1), 1 * c.numRollBins + 10, 12, 20, 50);
  out.Set(AcDetOutputIndex::Yaw(1), 1 * c.numYawBins + 4, 12, 20, 50);
}

TEST_F(DetNodeTest, ScenarioFaceDecodesToItsClosedForm) {
  node_->useLowThresholds(true);
  ScenarioFace(*outputs_, config());
  const AcResult& result = Run();

  // p: the softmax share of channel 1 among 0, 90 and five channels at −128, each × the scale.
  const double e1 = std::exp(90 * kClassScale1);
  const double p = e1 / (1 + e1 + 5 * std::exp(-128 * kClassScale1));
  EXPECT_NEAR(p, 0.9508890, 1e-7);
  // The box about the anchor centre (15.5 + 16·20, 15.5 + 16·12), squared to the mean side.
  const double z = std::sqrt(448 * 0.09 * 448 * 0.2);
  const double w = z * std::exp(34 * kBoxScale1), h = z * std::exp(10 * kBoxScale1);
  const double cx = 335.5 + z * 20 * kBoxScale1, cy = 207.5 + z * -15 * kBoxScale1;
  const double side = (w + h) / 2;

  ASSERT_EQ(result.numFaces, 1u);
  EXPECT_EQ(result.numObjects, 0u);
  const AcFace& face = result.faces[0];
  EXPECT_NEAR(face.x, cx - side / 2, 2e-3);
  EXPECT_NEAR(face.y, cy - side / 2, 2e-3);
  EXPECT_NEAR(face.width, side, 2e-3);
  EXPECT_NEAR(face.height, side, 2e-3);
  EXPECT_NEAR(face.x, 308.672, 1e-3);
  EXPECT_NEAR(face.y, 166.282, 1e-3);
  EXPECT_NEAR(face.width, 70.102, 1e-3);
  // (p − 0.4) / 0.6 · 1000 + 0.5, truncated: the low set's class-1 threshold.
  EXPECT_EQ(face.confidence, static_cast<int32_t>((p - 0.4) / 0.6 * 1000 + 0.5));
  EXPECT_EQ(face.confidence, 918);
  EXPECT_EQ(face.roll, 240);  // bin 10 is −120, wrapped
  EXPECT_EQ(face.yaw, 90);
  EXPECT_EQ(face.id, 1u);
  EXPECT_EQ(face.type, kAcFaceType);
  EXPECT_EQ(face.valid, 1);
  EXPECT_EQ(face.square, 1);
  EXPECT_EQ(face.carried, 0u);
  EXPECT_EQ(result.frameNumber, kAcDetFirstFrame);
  EXPECT_EQ(Run().frameNumber, kAcDetFirstFrame + 1);
}

TEST_F(DetNodeTest, NegativeClassScaleGivesTheSameFace) {
  // Scale 1's class scale negated and its bytes negated with it (−128 becomes 127, the nearest
  // byte): nearly the same values, so nearly the same face, through the decoder's path for scales
  // that are not positive.
  node_->useLowThresholds(true);
  ScenarioFace(*outputs_, config());
  const AcFace expected = Run().faces[0];
  auto flipped = std::make_unique<AcDetNodeConfig>(config());
  flipped->outputScale[AcDetOutputIndex::Class(1, 0)] *= -1;
  ASSERT_EQ(node_->init(flipped.get(), &state_, kAcDetNetFace), kAcSuccess);
  node_->useLowThresholds(true);
  const uint32_t output = AcDetOutputIndex::Class(1, 0);
  outputs_->Fill(output, 127);
  const Cell cell{.scale = 1, .anchor = 5, .x = 20, .y = 12};
  SetClass(*outputs_, config(), cell, 0, 0);
  SetClass(*outputs_, config(), cell, 1, -90);
  for (uint32_t c = 2; c < 7; ++c) SetClass(*outputs_, config(), cell, c, 127);
  const AcResult& result = Run();
  ASSERT_EQ(result.numFaces, 1u);
  // 127 in place of 128: the other channels weigh a little less, so p rises slightly.
  EXPECT_NEAR(result.faces[0].x, expected.x, 1e-3);
  EXPECT_NEAR(result.faces[0].confidence, expected.confidence, 1);
  EXPECT_EQ(result.faces[0].roll, expected.roll);
}

TEST_F(DetNodeTest, EmptyFrameReadsOnlyObjectness) {
  // Every class, box and angle output is poisoned: a read of any of them fails the test.
  for (uint32_t i = 0; i < 24; ++i) ASAN_POISON_MEMORY_REGION(outputs_->data(i), outputs_->size(i));
  const AcResult& result = Run();
  for (uint32_t i = 0; i < 24; ++i) {
    ASAN_UNPOISON_MEMORY_REGION(outputs_->data(i), outputs_->size(i));
  }
  EXPECT_EQ(result.numFaces, 0u);
  EXPECT_EQ(result.numObjects, 0u);
}

TEST_F(DetNodeTest, ObjectnessAtTheThresholdStopsTheSearch) {
  // Scale 1's threshold is −0.8473: −16 · 0.055827 = −0.893 fails, −15 · 0.055827 = −0.837 passes.
  const Cell cell{.scale = 1, .anchor = 0, .x = 8, .y = 8};
  Candidate(cell, 1, 90);
  PassObjectness(*outputs_, config(), cell, -16);
  EXPECT_EQ(Run().numFaces, 0u);
  PassObjectness(*outputs_, config(), cell, -15);
  EXPECT_EQ(Run().numFaces, 1u);
  // A coarse level failing hides the passing full-map cell.
  outputs_->Set(AcDetOutputIndex::Objectness(config().objectnessStart[1] + 2), 0, 2, 2, -128);
  EXPECT_EQ(Run().numFaces, 0u);
}

TEST_F(DetNodeTest, ProbabilityAgainstEachThresholdSet) {
  // Class 1 of the cell against the background at 0 and five channels at −128: the softmax share
  // straddles the high threshold 0.59 between 12 and 13 and the low one 0.4 between −11 and −10.
  const Cell cell{.scale = 1, .anchor = 0, .x = 8, .y = 8};
  struct Case {
    int8_t face;
    bool low;
  };
  for (const Case c : {Case{12, false}, Case{13, false}, Case{-11, true}, Case{-10, true}}) {
    node_->useLowThresholds(c.low);
    Candidate(cell, 1, c.face);
    const double e = std::exp(kClassScale1 * c.face);
    const double p = e / (e + 1 + 5 * std::exp(-128 * kClassScale1));
    const uint32_t expected = p > (c.low ? 0.4 : 0.59) ? 1 : 0;
    EXPECT_EQ(Run().numFaces, expected) << int(c.face) << " p " << p;
  }
}

TEST_F(DetNodeTest, NonSquareAnchorsHaveNoAngles) {
  // Anchor 6 of scale 1 is 1/2 wide: class 1 there has roll and yaw 0 whatever its angle bins say.
  const Cell cell{.scale = 1, .anchor = 6, .x = 8, .y = 8};
  Candidate(cell, 1, 90);
  outputs_->Set(AcDetOutputIndex::Roll(1), 1 * config().numRollBins + 3, 8, 8, 50);
  outputs_->Set(AcDetOutputIndex::Yaw(1), 1 * config().numYawBins + 3, 8, 8, 50);
  const AcResult& result = Run();
  ASSERT_EQ(result.numFaces, 1u);
  EXPECT_EQ(result.faces[0].roll, 0);
  EXPECT_EQ(result.faces[0].yaw, 0);
  EXPECT_EQ(result.faces[0].square, 1);  // the class-1 face is still reported square

  // The same on the square anchor 5: roll bin 3 is 90, yaw bin 3 is 45.
  const Cell square{.scale = 1, .anchor = 5, .x = 30, .y = 20};
  outputs_ = std::make_unique<DetOutputs>(*params_);
  Candidate(square, 1, 90);
  outputs_->Set(AcDetOutputIndex::Roll(1), 1 * config().numRollBins + 3, 20, 30, 50);
  outputs_->Set(AcDetOutputIndex::Yaw(1), 1 * config().numYawBins + 3, 20, 30, 50);
  const AcResult& second = Run();
  ASSERT_EQ(second.numFaces, 1u);
  EXPECT_EQ(second.faces[0].roll, 90);
  EXPECT_EQ(second.faces[0].yaw, 45);
}

TEST_F(DetNodeTest, FaceBoxesByClass) {
  // Class 2 (channel 2) keeps its own box; class 1 gets the square of the mean side. Scale 3
  // anchor 1 is 1/2 wide: 160·sqrt(1/2) × 160/sqrt(1/2) pixels about (31.5 + 64·4, 63.5 + 64·3).
  node_->useLowThresholds(false);
  const Cell cell{.scale = 3, .anchor = 1, .x = 4, .y = 3};
  const double w = 448 * 0.4 * std::sqrt(0.5), h = 448 * 0.4 / std::sqrt(0.5);
  Candidate(cell, 2, 90);
  const AcResult& own = Run();
  ASSERT_EQ(own.numFaces, 1u);
  EXPECT_NEAR(own.faces[0].x, 287.5 - w / 2, 1e-3);
  EXPECT_NEAR(own.faces[0].y, 255.5 - h / 2, 1e-3);
  EXPECT_NEAR(own.faces[0].width, w, 1e-3);
  EXPECT_NEAR(own.faces[0].height, h, 1e-3);
  EXPECT_EQ(own.faces[0].square, 0);

  SetClass(*outputs_, config(), cell, 2, -128);
  SetClass(*outputs_, config(), cell, 1, 90);
  const AcResult& square = Run();
  ASSERT_EQ(square.numFaces, 1u);
  EXPECT_NEAR(square.faces[0].width, (w + h) / 2, 1e-3);
  EXPECT_NEAR(square.faces[0].height, (w + h) / 2, 1e-3);
  EXPECT_NEAR(square.faces[0].x, 287.5 - (w + h) / 4, 1e-3);
}

TEST_F(DetNodeTest, LowSetFacesComeLastUnwrapped) {
  // Two square faces: one scoring between the low (0.4) and high (0.59) class-1 thresholds with
  // roll −30, one above with roll −30 too. The strong one comes first, wrapped to 330.
  node_->useLowThresholds(true);
  const Cell weak{.scale = 1, .anchor = 0, .x = 4, .y = 4};
  const Cell strong{.scale = 1, .anchor = 0, .x = 30, .y = 20};
  Candidate(weak, 1, 3);  // p ≈ 0.525
  Candidate(strong, 1, 90);
  for (const Cell& c : {weak, strong}) {
    outputs_->Set(AcDetOutputIndex::Roll(1), 0 * config().numRollBins + 7, c.y, c.x, 50);
  }
  const AcResult& result = Run();
  ASSERT_EQ(result.numFaces, 2u);
  EXPECT_GT(result.faces[0].confidence, result.faces[1].confidence);
  EXPECT_EQ(result.faces[0].roll, 330);
  EXPECT_EQ(result.faces[1].roll, -30);
  // Detection numbers are the ranks among the kept candidates, by descending score.
  EXPECT_EQ(result.faces[0].id, 1u);
  EXPECT_EQ(result.faces[1].id, 2u);
}

TEST_F(DetNodeTest, NineObjectsAtMostAndClassNineNever) {
  // Ten class-3 objects (channel 3) on separate cells of scale 2, and one class-9 (channel 6).
  for (uint32_t i = 0; i < 10; ++i)
    Candidate({.scale = 2, .anchor = 0, .x = 1 + 2 * (i % 5), .y = 2 + 4 * (i / 5)}, 3, 120);
  Candidate({.scale = 2, .anchor = 0, .x = 15, .y = 12}, 6, 127, -128);
  const AcResult& result = Run();
  EXPECT_EQ(result.numFaces, 0u);
  ASSERT_EQ(result.numObjects, 9u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(result.objects[i].type, 1u);  // class 3
}

TEST_F(DetNodeTest, TenFacesAtMostAndObjectsWithinTheLimit) {
  // Eleven class-1 faces and two class-3 objects: ten faces fill the result and the limit
  // (maxResults 10) leaves no room for objects.
  for (uint32_t i = 0; i < 11; ++i)
    Candidate({.scale = 2, .anchor = 0, .x = 1 + 2 * (i % 6), .y = 1 + 3 * (i / 6)}, 1, 120);
  Candidate({.scale = 2, .anchor = 0, .x = 16, .y = 10}, 3, 120);
  Candidate({.scale = 2, .anchor = 0, .x = 16, .y = 13}, 3, 120);
  const AcResult& result = Run();
  EXPECT_EQ(result.numFaces, 10u);
  EXPECT_EQ(result.numObjects, 0u);
}

TEST_F(DetNodeTest, OverflowGateAtTheCandidateLimit) {
  // Scale 0 anchor 0: every coarse level passes, and the full map passes on the first n cells
  // (rows of 76). More than 500 candidates, the 501st scoring at least 0.4: nothing is reported.
  struct Case {
    uint32_t cells;
    bool reported;
  };
  for (const Case c : {Case{500, true}, Case{501, false}}) {
    outputs_ = std::make_unique<DetOutputs>(*params_);
    for (uint32_t l = 1; l < config().objectnessLevels[0]; ++l) {
      outputs_->Fill(AcDetOutputIndex::Objectness(l), 0);
    }
    for (uint32_t i = 0; i < c.cells; ++i) {
      Candidate({.scale = 0, .anchor = 0, .x = i % 76, .y = i / 76}, 1, 120);
    }
    EXPECT_EQ(Run().numFaces != 0, c.reported) << c.cells;
  }
}

TEST(DetNodeSplit, SplitScaleScoresPrimaryAgainstSecondary) {
  // Five scales, the first split: class outputs 0 (six foreground channels an anchor) and 1 (one
  // secondary channel), then scales 1-4 in outputs 2-5. p = e^(s0·k) / (Σ primary e^(s0·raw) +
  // e^(s1·secondary)).
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  auto config = std::make_unique<AcDetNodeConfig>(node.config());
  config->numScales = 5;
  config->numSplitScales = 1;
  config->numSecondaryChannels = 1;
  ASSERT_EQ(node.init(config.get(), &state, kAcDetNetFace), kAcSuccess);
  node.useLowThresholds(true);
  auto params = std::make_unique<AcDetParams>();
  ASSERT_EQ(node.getParams(&state, params.get(), 0), kAcSuccess);
  EXPECT_EQ(params->outputs[0][0].channels, 60u);
  EXPECT_EQ(params->outputs[0][1].channels, 10u);
  EXPECT_EQ(params->outputs[0][2].channels, 70u);  // scale 1, unsplit

  const double s0 = config->outputScale[0], s1 = config->outputScale[1];
  struct Case {
    int8_t primary;
    int8_t secondary;
  };
  for (const Case c : {Case{90, 0}, Case{10, 0}, Case{-20, 0}, Case{40, 100}}) {
    DetOutputs out(*params);
    const Cell cell{.scale = 0, .anchor = 0, .x = 10, .y = 10};
    PassObjectness(out, *config, cell);
    out.Set(0, 0 * 6 + 0, 10, 10, c.primary);  // foreground index 0: class id 1
    out.Set(1, 0, 10, 10, c.secondary);
    SetBox(out, cell, 0, 0, 0, 0);
    auto result = std::make_unique<AcResult>();
    (void)node.postProcessDet(out.views(), kAcDetNumOutputs, &state, result.get());
    const double e = std::exp(s0 * c.primary);
    const double p = e / (e + 5 * std::exp(s0 * -128) + std::exp(s1 * c.secondary));
    if (p > 0.4) {
      ASSERT_EQ(result->numFaces, 1u) << int(c.primary) << " p " << p;
      EXPECT_EQ(result->faces[0].confidence, static_cast<int32_t>((p - 0.4) / 0.6 * 1000 + 0.5));
    } else {
      EXPECT_EQ(result->numFaces, 0u) << int(c.primary) << " p " << p;
    }
  }
}

/// The decoder alone over a node's configuration and outputs on the low thresholds; with
/// `everyCell` every logit threshold is minus infinity and every probability threshold 0, so that
/// a cell is a candidate exactly when its objectness passes. Scores can be checked to the bit.
class Decoded {
 public:
  Decoded(const AcDetNodeConfig& config, DetOutputs& out, int32_t stack = 76 * 56,
          uint32_t candidates = 64, bool everyCell = true)
      : stackCapacity_(stack), candidateCapacity_(candidates), config_(config) {
    std::fill(std::begin(logits_), std::end(logits_), -INFINITY);
    if (everyCell) {
      std::fill(std::begin(config_.lowScoreThreshold), std::end(config_.lowScoreThreshold), 0.0f);
    } else {
      for (uint32_t c = 0; c < kAcDetNumClassIds; ++c)
        logits_[c] = Logit(config.lowScoreThreshold[c]);
    }
    const BmBuffer* v = out.views();
    const float* scales = config.outputScale;
    for (uint32_t i = 0; i < kAcDetMaxClassOutputs; ++i) {
      views_.classes[i] = v[i];
      views_.classScales[i] = scales[i];
    }
    for (uint32_t s = 0; s < kAcDetMaxScales; ++s) {
      views_.boxes[s] = v[AcDetOutputIndex::Box(s)];
      views_.boxScales[s] = scales[AcDetOutputIndex::Box(s)];
      views_.rolls[s] = v[AcDetOutputIndex::Roll(s)];
      views_.rollScales[s] = scales[AcDetOutputIndex::Roll(s)];
      views_.yaws[s] = v[AcDetOutputIndex::Yaw(s)];
      views_.yawScales[s] = scales[AcDetOutputIndex::Yaw(s)];
    }
    for (uint32_t k = 0; k < kAcDetMaxObjectness; ++k) {
      views_.objectness[k] = v[AcDetOutputIndex::Objectness(k)];
      views_.objectnessScales[k] = scales[AcDetOutputIndex::Objectness(k)];
    }
    for (uint32_t s = 0; s < config.numScales; ++s) {
      for (uint32_t a = 0; a < config.numAnchors[s]; ++a) {
        widths_.push_back(config.anchorWidth[s][a]);
        heights_.push_back(config.anchorHeight[s][a]);
      }
    }
  }

  std::vector<AcDetBboxCoderRect> Run() {
    std::vector<AcLocation> entries(stackCapacity_);
    AcLocationStack stack{.entries = entries.data(), .capacity = stackCapacity_, .top = -1};
    std::vector<float> roll(kAcDetMaxRollBins), yaw(kAcDetMaxYawBins);
    BmBuffer rollBuffer{.data = reinterpret_cast<uint8_t*>(roll.data()),
                        .height = 1,
                        .width = kAcDetMaxRollBins,
                        .stride = kAcDetMaxRollBins * 4,
                        .type = kBmFloat32};
    BmBuffer yawBuffer{.data = reinterpret_cast<uint8_t*>(yaw.data()),
                       .height = 1,
                       .width = kAcDetMaxYawBins,
                       .stride = kAcDetMaxYawBins * 4,
                       .type = kBmFloat32};
    std::vector<AcDetBboxCoderRect> candidates(candidateCapacity_);
    const AcDetBboxCoderOutput output{.candidates = candidates.data(),
                                      .capacity = candidateCapacity_,
                                      .rollProbabilities = &rollBuffer,
                                      .yawProbabilities = &yawBuffer,
                                      .stack = &stack};
    const uint32_t n =
        acDetBboxCoderDecodeAll(config_, logits_, views_, widths_.data(), heights_.data(),
                                static_cast<uint32_t>(widths_.size()), true, output);
    candidates.resize(n);
    return candidates;
  }

 private:
  static float Logit(float p) {
    if (p <= 0) return -INFINITY;
    return p >= 1 ? INFINITY : std::log(p / (1 - p));
  }

  float logits_[kAcDetNumClassIds];
  int32_t stackCapacity_;
  uint32_t candidateCapacity_;
  AcDetNodeConfig config_;
  AcDetOutputViews views_{};
  std::vector<float> widths_, heights_;
};

TEST(DetDecoder, SplitScaleSumsThePrimaryChannelsThenTheSecondary) {
  // The denominator is the primary channels' exponentials summed in channel order, then the best
  // secondary one's: in single precision another order gives other bits for these cells.
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  auto config = std::make_unique<AcDetNodeConfig>(node.config());
  config->numScales = 5;
  config->numSplitScales = 1;
  ASSERT_EQ(node.init(config.get(), &state, kAcDetNetFace), kAcSuccess);
  auto params = std::make_unique<AcDetParams>();
  ASSERT_EQ(node.getParams(&state, params.get(), 0), kAcSuccess);
  const float s0 = config->outputScale[0], s1 = config->outputScale[1];
  struct Case {
    int8_t primary;
    int8_t secondary;
  };
  for (const Case c : {Case{40, 34}, Case{40, 52}, Case{-128, -128}}) {
    DetOutputs out(*params);
    const Cell cell{.scale = 0, .anchor = 0, .x = 10, .y = 10};
    PassObjectness(out, *config, cell);
    out.Set(0, 0, 10, 10, c.primary);
    out.Set(1, 0, 10, 10, c.secondary);
    SetBox(out, cell, 0, 0, 0, 0);
    float sum = 0;
    for (uint32_t k = 0; k < 6; ++k) sum += std::exp(s0 * (k == 0 ? c.primary : -128));
    sum += std::exp(s1 * c.secondary);
    const std::vector<AcDetBboxCoderRect> candidates = Decoded(*config, out).Run();
    ASSERT_EQ(candidates.size(), 1u) << int(c.primary);
    EXPECT_EQ(candidates[0].score, std::exp(s0 * c.primary) / sum) << int(c.primary);
    EXPECT_EQ(candidates[0].classId, 1u);
  }
}

/// Steps 2 and 3 as written, one push and pop at a time on a stack of `capacity` cells that drops
/// what does not fit: the full-map cells reached, in order, as (scale, anchor, x, y).
std::vector<Cell> SearchByDefinition(const AcDetNodeConfig& c, const DetOutputs& out,
                                     size_t capacity, size_t candidates) {
  std::vector<Cell> reached;
  const BmBuffer* v = out.views();
  for (uint32_t s = 0; s < c.numScales; ++s) {
    const uint32_t A = c.numAnchors[s], L0 = c.objectnessStart[s];
    const uint32_t Lc = L0 + c.objectnessLevels[s] - 1;
    for (uint32_t a = 0; a < A; ++a) {
      std::vector<AcLocation> stack;
      const auto push = [&](uint32_t l, uint32_t x, uint32_t y) {
        if (stack.size() < capacity) stack.push_back({l, x, y});
      };
      const BmBuffer& coarse = v[AcDetOutputIndex::Objectness(Lc)];
      if (A <= coarse.height && coarse.width != 0) {
        for (uint32_t y = 0; y < coarse.height / A; ++y) {
          for (uint32_t x = 0; x < coarse.width; ++x) push(Lc, x, y);
        }
      }
      while (!stack.empty()) {
        const AcLocation cell = stack.back();
        stack.pop_back();
        const BmBuffer& level = v[AcDetOutputIndex::Objectness(cell.level)];
        const uint32_t rows = level.height / A;
        if (cell.y >= rows || cell.x >= level.width) continue;
        const auto raw =
            static_cast<int8_t>(level.data[(a * rows + cell.y) * level.stride + cell.x]);
        const float o = c.outputScale[AcDetOutputIndex::Objectness(cell.level)] * raw;
        if (!(o > c.objectnessThreshold[s])) continue;
        if (cell.level != L0) {
          push(cell.level - 1, 2 * cell.x, 2 * cell.y);
          push(cell.level - 1, 2 * cell.x + 1, 2 * cell.y);
          push(cell.level - 1, 2 * cell.x, 2 * cell.y + 1);
          push(cell.level - 1, 2 * cell.x + 1, 2 * cell.y + 1);
          continue;
        }
        reached.push_back({s, a, cell.x, cell.y});
        if (reached.size() == candidates) return reached;
      }
    }
  }
  return reached;
}

TEST(DetDecoder, SearchOrderAndDroppedPushesAsDefined) {
  // Random objectness on every level, every class cell a candidate (logit thresholds minus
  // infinity, probability thresholds 0) and boxes of zeros, so that each candidate is its anchor
  // about its cell: the candidates come in the defined search order, also when the stack is too
  // small for every push and when the candidate array fills.
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  const AcDetNodeConfig& c = node.config();
  auto params = std::make_unique<AcDetParams>();
  ASSERT_EQ(node.getParams(&state, params.get(), 0), kAcSuccess);
  std::mt19937 random(30);
  struct Case {
    int32_t stack;
    uint32_t candidates;
  };
  for (const Case k :
       {Case{4256, 20000}, Case{3, 20000}, Case{6, 20000}, Case{17, 20000}, Case{4256, 37}}) {
    DetOutputs out(*params);
    for (uint32_t i = 6; i < 12; ++i) out.Fill(i, 0);  // boxes
    for (uint32_t i = 24; i < kAcDetNumOutputs; ++i) {
      const BmBuffer& v = out.views()[i];
      for (uint32_t row = 0; row < v.height; ++row) {
        for (uint32_t x = 0; x < v.width; ++x) {
          out.data(i)[row * v.stride + x] = random() % 4 != 0 ? 0 : 0x80;
        }
      }
    }
    const std::vector<Cell> expected = SearchByDefinition(c, out, k.stack, k.candidates);
    const std::vector<AcDetBboxCoderRect> decoded = Decoded(c, out, k.stack, k.candidates).Run();
    ASSERT_EQ(decoded.size(), expected.size()) << k.stack;
    ASSERT_GE(expected.size(), std::min<size_t>(k.candidates, k.stack < 10 ? 10 : 1000));
    const float W = static_cast<float>(c.input.width), H = static_cast<float>(c.input.height);
    for (size_t i = 0; i < expected.size(); ++i) {
      const Cell& e = expected[i];
      const float cx = (c.anchorOffsetX[e.scale] + c.anchorStride[e.scale] * e.x) / W;
      const float cy = (c.anchorOffsetY[e.scale] + c.anchorStride[e.scale] * e.y) / H;
      const float aw = c.anchorWidth[e.scale][e.anchor] / W;
      const float ah = c.anchorHeight[e.scale][e.anchor] / H;
      ASSERT_FLOAT_EQ(decoded[i].x0, cx - aw / 2) << k.stack << " " << i;
      ASSERT_FLOAT_EQ(decoded[i].y0, cy - ah / 2) << k.stack << " " << i;
      ASSERT_NEAR(decoded[i].x1 - decoded[i].x0, aw, 1e-6) << k.stack << " " << i;
    }
  }
}

TEST(DetDecoder, MarginAndProbabilityAsDefined) {
  // Scale 2's cells all reach the class test, their seven channels random: the candidates are
  // those that pass steps 4 to 6 as written (in single precision, sums in channel order), in the
  // search order, with their class ids and scores to the bit.
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  const AcDetNodeConfig& c = node.config();
  auto params = std::make_unique<AcDetParams>();
  ASSERT_EQ(node.getParams(&state, params.get(), 0), kAcSuccess);
  DetOutputs out(*params);
  for (uint32_t l = 0; l < c.objectnessLevels[2]; ++l) {
    out.Fill(AcDetOutputIndex::Objectness(c.objectnessStart[2] + l), 0);
  }
  const uint32_t classes = AcDetOutputIndex::Class(2, 0);
  std::mt19937 random(2);
  // Background bytes 0 to 127, the others any: about half the cells pass.
  const BmBuffer& view = out.views()[classes];
  const uint32_t H = c.mapHeight[2];
  for (uint32_t row = 0; row < view.height; ++row) {
    for (uint32_t x = 0; x < view.width; ++x) {
      out.data(classes)[row * view.stride + x] = random() & (row / H % 7 == 0 ? 0x7F : 0xFF);
    }
  }
  const std::vector<Cell> reached = SearchByDefinition(c, out, 4256, 4256);

  const float scale = c.outputScale[classes];
  struct Expected {
    uint32_t classId;
    float score;
  };
  std::vector<Expected> expected;
  for (const Cell& cell : reached) {
    float v[7];
    for (uint32_t ch = 0; ch < 7; ++ch) {
      const uint32_t row = (cell.anchor * 7 + ch) * H + cell.y;
      v[ch] = scale * static_cast<int8_t>(view.data[row * view.stride + cell.x]);
    }
    uint32_t k = 0;
    for (uint32_t j = 1; j < 6; ++j) k = v[j + 1] > v[k + 1] ? j : k;
    const float low = c.lowScoreThreshold[c.classId[k]];
    const float logit = low <= 0 ? -INFINITY : low >= 1 ? INFINITY : std::log(low / (1 - low));
    if (v[k + 1] - v[0] < logit) continue;
    float sum = 0, best = 0;
    for (uint32_t ch = 0; ch < 7; ++ch) {
      const float e = std::exp(v[ch]);
      sum += e;
      if (ch > 0 && e > best) {
        best = e;
        k = ch - 1;
      }
    }
    const float p = best / sum;
    if (p > c.lowScoreThreshold[c.classId[k]]) expected.push_back({c.classId[k], p});
  }
  const std::vector<AcDetBboxCoderRect> decoded = Decoded(c, out, 4256, 4256, false).Run();
  ASSERT_GT(expected.size(), 100u);
  ASSERT_LT(expected.size(), reached.size() * 3 / 4);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(decoded[i].classId, expected[i].classId) << i;
    EXPECT_EQ(decoded[i].score, expected[i].score) << i;
  }
}

TEST(DetNodeInit, FailuresAndThePhase) {
  AcDetNode node;
  AcDetNodeState wrongVersion{2, kAcDetPhaseCreated, 0};
  EXPECT_EQ(node.init(nullptr, &wrongVersion, kAcDetNetFace), kAcStateVersionMismatch);
  AcDetNodeState wrongPhase{1, 0x1234, 0};
  EXPECT_EQ(node.init(nullptr, &wrongPhase, kAcDetNetFace), kAcInvalidArgument);
  // The object detector's built-in data are 2,004 bytes long, not 3,168.
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  EXPECT_EQ(node.init(nullptr, &state, kAcDetNetObject), kAcConfigLength);
  EXPECT_EQ(state.phase, kAcDetPhaseCreated);
  auto params = std::make_unique<AcDetParams>();
  EXPECT_EQ(node.getParams(&state, params.get(), 0), kAcInvalidArgument);  // not initialised

  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  EXPECT_EQ(state.phase, kAcDetPhaseReady);
  EXPECT_EQ(state.frameCounter, kAcDetFirstFrame);
  // A caller's configuration with a name running into byte 30, and others outside the checks.
  struct Broken {
    void (*spoil)(AcDetNodeConfig&);
  };
  const Broken broken[] = {
      {[](AcDetNodeConfig& c) { std::memset(c.outputName[17], 'a', 31); }},
      {[](AcDetNodeConfig& c) { c.numClasses = 1; }},
      {[](AcDetNodeConfig& c) { c.maxResults = 11; }},
      {[](AcDetNodeConfig& c) { c.maxResults = 0; }},
      {[](AcDetNodeConfig& c) { c.numScales = 7; }},
      {[](AcDetNodeConfig& c) { c.numSplitScales = 7; }},
      {[](AcDetNodeConfig& c) { c.numSecondaryChannels = 6; }},
      {[](AcDetNodeConfig& c) { c.input.width = 0; }},
      {[](AcDetNodeConfig& c) { c.numAnchors[2] = 21; }},
      {[](AcDetNodeConfig& c) { c.objectnessStart[5] = 18; }},
      {[](AcDetNodeConfig& c) { c.numForegroundChannels[0] = 0; }},
      {[](AcDetNodeConfig& c) { c.classId[5] = 10; }},
  };
  for (const Broken& b : broken) {
    auto config = std::make_unique<AcDetNodeConfig>(node.config());
    b.spoil(*config);
    EXPECT_EQ(node.init(config.get(), &state, kAcDetNetFace), kAcInvalidArgument);
  }
  // A class id past the table is refused only where a scale's foreground channel reports it.
  auto five = std::make_unique<AcDetNodeConfig>(node.config());
  for (uint32_t s = 0; s < 6; ++s) five->numForegroundChannels[s] = 5;
  five->classId[5] = 10;
  EXPECT_EQ(node.init(five.get(), &state, kAcDetNetFace), kAcSuccess);
}

TEST(DetNodeConfig, AnchorsFollowTheirRule) {
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  const AcDetNodeConfig& c = node.config();
  const double fractions[6] = {0.04, 0.09, 0.2, 0.4, 0.6, 0.9};
  const double ratios[5] = {1, 0.5, 2, 3, 1.0 / 3};
  for (uint32_t s = 0; s < 6; ++s) {
    for (uint32_t a = 0; a < c.numAnchors[s]; ++a) {
      const double base = 448 * fractions[s];
      const double size = a < 5 ? base : std::sqrt(base * 448 * fractions[s + 1]);
      const double root = std::sqrt(ratios[a % 5]);
      EXPECT_NEAR(c.anchorWidth[s][a], size * root, 4e-6 * size * root) << s << " " << a;
      EXPECT_NEAR(c.anchorHeight[s][a], size / root, 4e-6 * size / root) << s << " " << a;
    }
  }
  EXPECT_NEAR(c.anchorWidth[0][1], 12.6714, 1e-4);
  EXPECT_NEAR(c.anchorHeight[0][1], 25.3427, 1e-4);
  EXPECT_STREQ(c.version, "8.7.2");
  EXPECT_STREQ(c.outputName[0], "block8_box/conv_cls/Conv2D");
  EXPECT_STREQ(c.outputName[25], "MaxPool2D/MaxPool/MaxPool");
  EXPECT_STREQ(c.outputName[32], "MaxPool2D_6/MaxPool/MaxPool");
  EXPECT_STREQ(c.outputName[41], "block11_box/conv_obj/Conv2D");
}

TEST(DetNodeParams, DescriptionsOfTheOutputs) {
  AcDetNode node;
  AcDetNodeState state{1, kAcDetPhaseCreated, 0};
  ASSERT_EQ(node.init(nullptr, &state, kAcDetNetFace), kAcSuccess);
  auto params = std::make_unique<AcDetParams>();
  ASSERT_EQ(node.getParams(&state, params.get(), 0), kAcSuccess);
  const AcTensorDesc* d = params->outputs[0];
  struct Expected {
    uint32_t index, height, width, channels;
  };
  const Expected expected[] = {
      {0, 56, 76, 70},   // class, scale 0: 7 × 10 anchors
      {5, 3, 6, 35},     // class, scale 5: 7 × 5
      {7, 28, 38, 40},   // box, scale 1
      {13, 28, 38, 24},  // roll, scale 1: 2 groups × 12 bins
      {23, 3, 6, 5},     // yaw, scale 5: 1 group × 5 bins
      {24, 56, 76, 10},  // objectness, scale 0, level 0
      {30, 1, 2, 10},    // level 6: (56 + 63) >> 6, (76 + 63) >> 6
      {35, 2, 3, 10},    // scale 1, level 4: (28 + 15) >> 4, (38 + 15) >> 4
      {41, 3, 6, 5},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(d[e.index].height, e.height) << e.index;
    EXPECT_EQ(d[e.index].width, e.width) << e.index;
    EXPECT_EQ(d[e.index].channels, e.channels) << e.index;
    EXPECT_EQ(d[e.index].type, kBmInt8);
  }
  EXPECT_FLOAT_EQ(d[24].scale, 0.051405f);
  EXPECT_EQ(params->inputs[0].width, 608u);
  EXPECT_EQ(params->inputs[0].height, 448u);
  EXPECT_STREQ(params->outputNames[0][6], "block8_box/conv_loc/Conv2D");
}

}  // namespace
