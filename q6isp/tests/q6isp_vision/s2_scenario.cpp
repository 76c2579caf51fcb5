// One face, followed between detector runs, beside a salient region; then the same face described
// by the attribute network. Channel 3 takes frames 0 to 9 of 2,560 x 1,600 with a 16-bit pyramid;
// the peer answers the detector, saliency and attribute networks with outputs laid out here where
// the networks put them, and the tracker's networks with zeros (score maps that leave a box where
// it is). The expected figures are worked out here from those outputs in closed form.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/q6isp_vision/s2_outputs.h"
#include "q6isp/wire/aicam_metadata.h"

namespace {

using namespace std::chrono_literals;
using q6isp::wire::sCIspAICamFace;
using q6isp::wire::sCIspAICamMeta;

constexpr uint64_t kChannel = 3, kFrames = 10;
constexpr uint64_t kWidePyramid = 1;  ///< acframe's mode: 16-bit samples.

using namespace s2_test;

// --- The figures in closed form ---------------------------------------------------------------

constexpr float kFrameWidth = 608;  ///< The detection frame of 2,560 x 1,600 is 608 x 380.
constexpr float kOutScale = 1280.0f / kFrameWidth;  ///< Window 8 over the detection frame.

/// The decoded face: its probability and its square box in detection-frame pixels.
struct Decoded {
  float p, x, y, side;
};
Decoded DecodeFace() {
  constexpr float kClassScale = 0.03365f, kBoxScale = 0.00684f;
  const double face = std::exp(double{kClassFace * kClassScale});
  const double others =
      std::exp(double{kClassBackground * kClassScale}) + 5 * std::exp(double{-128 * kClassScale});
  const float p = static_cast<float>(face / (face + others));
  const float base = std::sqrt(448 * 0.09f * 448 * 0.2f);  // The anchor's side.
  const float cx = 15.5f + 16 * kCellX + base * kBox[0] * kBoxScale;
  const float cy = 15.5f + 16 * kCellY + base * kBox[1] * kBoxScale;
  const float w = base * std::exp(kBox[2] * kBoxScale), h = base * std::exp(kBox[3] * kBoxScale);
  const float side = (w + h) / 2;
  return {p, cx - side / 2, cy - side / 2, side};
}
/// The detector's confidence over its low threshold for a face, 0.4.
int32_t DetectorConfidence(float p) {
  return static_cast<int32_t>(std::trunc((p - 0.4f) / 0.6f * 1000 + 0.5f));
}
/// The tracker takes the detector's confidence from its low threshold for a square face to its
/// high one, 0.59.
int32_t TrackedConfidence(int32_t c) {
  const float lo = 0.4f, hi = 0.59f;
  return static_cast<int32_t>(
      std::trunc(((lo + (1 - lo) * c / 1000) - hi) / (1 - hi) * 1000 + 0.5f));
}
/// The salient region's confidence: its 108 cells over the 76 x 48 map that covers the frame.
int32_t SalientConfidence() {
  const float cells = (kSalientBottom - kSalientTop + 1) * (kSalientRight - kSalientLeft + 1);
  return static_cast<int32_t>(1000 * std::pow(double{cells / (76.0f * 48.0f)}, 0.2));
}
/// A saliency map byte of the final map: v over the probability offset 0.5, to 255.
uint32_t SalientByte() {
  const float v = saliency::kScale * kSalient;
  return static_cast<uint32_t>(std::trunc((v - 0.5f) / 0.5f * 255));
}

// --- The scenario -----------------------------------------------------------------------------

/// A tracked face's confidence in the records.
int32_t Tracked() { return TrackedConfidence(DetectorConfidence(DecodeFace().p)); }

constexpr uint64_t FaceAt(size_t field) { return offsetof(sCIspAICamMeta, faces) + field; }
constexpr uint64_t NetworkFaceAt(size_t field) {
  return offsetof(sCIspAICamMeta, networkFaces) + field;
}

class FaceTracking : public vision_test::VisionScenario {
 protected:
  void SetUp() override {
    engine.SetOutput(9, DetectorOutput());
    engine.SetOutput(13, SaliencyOutput());
    engine.SetOutput(12, AttributeOutput());
    Boot();
    ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
    ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
    ASSERT_EQ(Step("acstart", kChannel), 0u);
  }
  void Property(uint32_t id, uint32_t value) {
    ASSERT_EQ(Step("acprop", kChannel, id, value), 0u) << std::hex << id;
  }
  /// Posts frames 0 to 9 and checks each one's record with `check`.
  template <typename Check>
  void RunFrames(Check check) {
    for (uint64_t n = 0; n < kFrames; ++n) {
      ASSERT_EQ(Step("acframe", kChannel, n, kWidePyramid), 0u) << n;
      board.RunFor(33ms);
      ASSERT_EQ(Step("acrec", kChannel), 1u) << n;
      EXPECT_EQ(Step("acrw", offsetof(sCIspAICamMeta, frameNumber)), n);
      check(n);
    }
    EXPECT_EQ(Step("acrec", kChannel), 0u) << "one record a frame";
    EXPECT_EQ(Step("acbufs"), 0u) << "every frame's buffers back";
  }
  uint64_t Word(uint64_t at) { return Step("acrw", at); }
  /// Two 16-bit halves of the word at `at`.
  std::pair<int16_t, int16_t> Halves(uint64_t at) {
    const auto word = static_cast<uint32_t>(Word(at));
    return {static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16)};
  }
  void ExpectBox(uint64_t at, const int32_t (&box)[4], uint64_t n, const char* what) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<int32_t>(Word(at + 4 * k)), box[k]) << what << " " << k << " fr " << n;
    }
  }
  /// The face of every record: scaled, over the network, normalised; its identity and angles.
  void ExpectFace(uint64_t n, int32_t confidence, uint32_t carried) {
    const Decoded face = DecodeFace();
    const int32_t network[4] = {static_cast<int32_t>(face.x), static_cast<int32_t>(face.y),
                                static_cast<int32_t>(face.side), static_cast<int32_t>(face.side)};
    const int32_t scaled[4] = {
        static_cast<int32_t>(face.x * kOutScale), static_cast<int32_t>(face.y * kOutScale),
        static_cast<int32_t>(face.side * kOutScale), static_cast<int32_t>(face.side * kOutScale)};
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, faceCount)), 1u) << n;
    ExpectBox(FaceAt(offsetof(sCIspAICamFace, face)), scaled, n, "scaled");
    ExpectBox(NetworkFaceAt(offsetof(sCIspAICamFace, face)), network, n, "network");
    // Thousandths of the raw frame, window 8 being half of it each way.
    const auto norm = offsetof(sCIspAICamFace, faceNorm);
    EXPECT_EQ(Halves(FaceAt(norm)), (std::pair<int16_t, int16_t>{507, 437})) << n;
    EXPECT_EQ(Halves(FaceAt(norm + 4)), (std::pair<int16_t, int16_t>{114, 183})) << n;
    EXPECT_EQ(Word(FaceAt(offsetof(sCIspAICamFace, identifier))), 1u) << n;
    EXPECT_EQ(static_cast<int32_t>(Word(FaceAt(offsetof(sCIspAICamFace, confidence)))), confidence)
        << n;
    EXPECT_EQ(Word(FaceAt(offsetof(sCIspAICamFace, roll))), 240u) << n;
    EXPECT_EQ(Word(FaceAt(offsetof(sCIspAICamFace, yaw))), 90u) << n;
    EXPECT_EQ(Word(FaceAt(offsetof(sCIspAICamFace, square))) & 0xFFFF, 1u) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, carried)), carried) << n;
  }
  /// The salient region and its map on a saliency frame, none on the others.
  void ExpectSaliency(uint64_t n) {
    if (n % 2 != 0) {
      EXPECT_EQ(Word(offsetof(sCIspAICamMeta, saliencyPresent)), 0u) << n;
      EXPECT_EQ(Word(offsetof(sCIspAICamMeta, mapWidth)), 0u) << n;
      return;
    }
    // The search settles on the region itself, (30, 10, 12, 9) map cells of 8 frame pixels.
    const int32_t box[4] = {static_cast<int32_t>(8 * kSalientLeft * kOutScale),
                            static_cast<int32_t>(8 * kSalientTop * kOutScale),
                            static_cast<int32_t>(8 * 12 * kOutScale),
                            static_cast<int32_t>(8 * 9 * kOutScale)};
    ExpectBox(offsetof(sCIspAICamMeta, saliencyBox), box, n, "salient");
    EXPECT_EQ(static_cast<int32_t>(Word(offsetof(sCIspAICamMeta, saliencyConfidence))),
              SalientConfidence())
        << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, saliencyType)), 6u) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, mapWidth)), 48u << 16 | 76u) << n;
    const uint64_t map = offsetof(sCIspAICamMeta, map);
    for (uint32_t row : {kSalientTop - 1, kSalientTop, kSalientBottom, kSalientBottom + 1}) {
      for (uint32_t column : {kSalientLeft - 1, kSalientLeft, kSalientRight, kSalientRight + 1}) {
        const bool inside = row >= kSalientTop && row <= kSalientBottom && column >= kSalientLeft &&
                            column <= kSalientRight;
        EXPECT_EQ(Word(map + row * 80 + column) & 0xFF, inside ? SalientByte() : 0u)
            << n << " " << row << " " << column;
      }
    }
  }
  /// The programs called on each frame, by tag, in call order; and the procedure indices.
  std::map<uint32_t, std::vector<uint32_t>> CallsByFrame(uint32_t program = 0,
                                                         uint32_t* index = nullptr) {
    std::map<uint32_t, std::vector<uint32_t>> frames;
    for (const auto& call : engine.calls()) {
      frames[call.message.tag.get() & 0xFFFF].push_back(call.program);
      if (call.program == program && index != nullptr) *index = call.message.procedureIndex;
    }
    return frames;
  }
  /// The region node of every frame: one face, square, over the output as the record's box
  /// less a pixel each way.
  void ExpectRegions() {
    ASSERT_EQ(Step("prroin"), kFrames);
    const float box[4] = {649.0f / 1280, 350.0f / 800, 145.0f / 1280, 145.0f / 800};
    for (uint64_t call = 0; call < kFrames; ++call) {
      EXPECT_EQ(Step("s2roi", call, 0), 1u) << call;
      EXPECT_EQ(Step("s2roi", call, 1), 1u) << call;
      for (uint64_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Step("s2roi", call, 2 + k), std::bit_cast<uint32_t>(box[k])) << call << " " << k;
      }
      EXPECT_EQ(Step("s2roi", call, 6), 2u) << "square face region";
      EXPECT_EQ(Step("s2roi", call, 7), 1u);
      EXPECT_EQ(Step("s2roi", call, 8), 1u);
      EXPECT_EQ(Step("s2roi", call, 10), 0u) << "primary 0";
    }
  }
};

TEST_F(FaceTracking, OneFaceIsFollowedBetweenDetectorRunsBesideASalientRegion) {
  RunFrames([&](uint64_t n) {
    ExpectFace(n, Tracked(), n == 0 ? 0 : 1);
    ExpectSaliency(n);
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, objectCount)), 0u) << n;
  });
  // Detector every fifth frame with the exemplar network after it, saliency every second, the
  // cross-correlation network on every frame in between.
  const std::map<uint32_t, std::vector<uint32_t>> expected = {
      {0, {9, 13, 10}}, {1, {11}},     {2, {13, 11}}, {3, {11}},     {4, {13, 11}},
      {5, {9, 10}},     {6, {13, 11}}, {7, {11}},     {8, {13, 11}}, {9, {11}}};
  EXPECT_EQ(CallsByFrame(), expected);
  for (const auto& call : engine.calls()) EXPECT_EQ(call.message.procedureIndex, 0u);
  ExpectRegions();
}

TEST_F(FaceTracking, WithoutTrackingTheDetectorRunsOnEveryFrame) {
  Property(0x1B15, 0);
  const int32_t confidence = DetectorConfidence(DecodeFace().p);
  RunFrames([&](uint64_t n) {
    ExpectFace(n, confidence, 0);
    ExpectSaliency(n);
  });
  for (const auto& [frame, programs] : CallsByFrame()) {
    const std::vector<uint32_t> expected =
        frame % 2 == 0 ? std::vector<uint32_t>{9, 13} : std::vector<uint32_t>{9};
    EXPECT_EQ(programs, expected) << frame;
  }
  ExpectRegions();
}

// --- Attributes --------------------------------------------------------------------------------

/// What the attribute node makes of AttributeOutput() for the tracked face, worked out here.
struct Attributes {
  int32_t smile, left, right;
  float eyeA[4], eyeB[4];  ///< Network pixels.
};
float Softmax(const std::vector<float>& logits, size_t k) {
  float largest = logits[0];
  for (float l : logits) largest = std::max(largest, l);
  float sum = 0;
  for (float l : logits) sum += std::exp(l - largest);
  return std::exp(logits[k] - largest) / sum;
}
int32_t Degree(float p, float t) {
  if (p < t) return -1;
  return std::clamp(static_cast<int32_t>(std::trunc((p - t) / (1 - t) * 100 + 0.5f)), 1, 100);
}
Attributes AttributesOf(const float (&face)[4]) {
  Attributes a{};
  a.smile = Degree(Softmax({-20 * 0.063269f, 20 * 0.063269f}, 1), 0.7f);
  // Neither eye's third class passes 10 percent, so neither is rejected.
  a.left = Degree(Softmax({0, 30 * 0.047911f, -40 * 0.047911f}, 1), 0.6f);
  a.right = Degree(Softmax({10 * 0.061097f, -10 * 0.061097f, -60 * 0.061097f}, 1), 0.6f);
  const float w = face[2] * 1.1f, h = face[3] * 1.1f;
  const float x0 = face[0] + (face[2] - w) / 2, y0 = face[1] + (face[3] - h) / 2;
  const auto eyeBox = [&](uint8_t ex, uint8_t ey, float(&out)[4]) {
    const float cx = x0 + w * (ex * 0.003369f), cy = y0 + h * (ey * 0.003369f);
    const float left = std::max(cx - 0.1f * w, x0), top = std::max(cy - 0.1f * h, y0);
    const float right = std::min(cx + 0.1f * w, x0 + w), bottom = std::min(cy + 0.1f * h, y0 + h);
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
  };
  eyeBox(205, 125, a.eyeA);
  eyeBox(89, 119, a.eyeB);
  return a;
}

/// The closed forms against the figures worked out by hand for these outputs.
TEST(FaceFigures, TheClosedFormsGiveTheFiguresWorkedOutByHand) {
  const Decoded face = DecodeFace();
  EXPECT_NEAR(face.p, 0.9508890f, 1e-6f);
  EXPECT_NEAR(face.x, 308.672f, 1e-3f);
  EXPECT_NEAR(face.y, 166.282f, 1e-3f);
  EXPECT_NEAR(face.side, 70.102f, 1e-3f);
  EXPECT_EQ(DetectorConfidence(face.p), 918);
  EXPECT_EQ(TrackedConfidence(918), 880);
  EXPECT_EQ(SalientConfidence(), 494);
  EXPECT_EQ(SalientByte(), 240u);
  const float box[4] = {face.x, face.y, face.side, face.side};
  const Attributes a = AttributesOf(box);
  EXPECT_EQ(a.smile, 75);
  EXPECT_EQ(a.left, 46);
  EXPECT_EQ(a.right, -1);
  const auto truncated = [](const float(&b)[4], float scale) {
    return std::array<int32_t, 4>{
        static_cast<int32_t>(b[0] * scale), static_cast<int32_t>(b[1] * scale),
        static_cast<int32_t>(b[2] * scale), static_cast<int32_t>(b[3] * scale)};
  };
  EXPECT_EQ(truncated(a.eyeA, 1), (std::array<int32_t, 4>{350, 187, 15, 15}));
  EXPECT_EQ(truncated(a.eyeB, 1), (std::array<int32_t, 4>{320, 185, 15, 15}));
  EXPECT_EQ(truncated(a.eyeA, kOutScale), (std::array<int32_t, 4>{738, 394, 32, 32}));
  EXPECT_EQ(truncated(a.eyeB, kOutScale), (std::array<int32_t, 4>{674, 391, 32, 32}));
}

class FaceAttributes : public FaceTracking {
 protected:
  void ExpectAttributes(uint64_t n) {
    const Decoded decoded = DecodeFace();
    const float face[4] = {decoded.x, decoded.y, decoded.side, decoded.side};
    const Attributes a = AttributesOf(face);
    EXPECT_EQ(Word(FaceAt(offsetof(sCIspAICamFace, square))) >> 16, uint32_t(a.smile)) << n;
    EXPECT_EQ(static_cast<int32_t>(Word(FaceAt(offsetof(sCIspAICamFace, blinkAverage)))),
              (a.left + a.right) / 2)
        << n;
    EXPECT_EQ(static_cast<int32_t>(Word(FaceAt(offsetof(sCIspAICamFace, blinkLeft)))), a.left);
    EXPECT_EQ(static_cast<int32_t>(Word(FaceAt(offsetof(sCIspAICamFace, blinkRight)))), a.right);
    const auto truncated = [](const float(&box)[4], float scale) {
      std::array<int32_t, 4> out{};
      for (int k = 0; k < 4; ++k) out[k] = static_cast<int32_t>(box[k] * scale);
      return out;
    };
    const auto boxAt = [&](uint64_t at) {
      std::array<int32_t, 4> out{};
      for (int k = 0; k < 4; ++k) out[k] = static_cast<int32_t>(Word(at + 4 * k));
      return out;
    };
    EXPECT_EQ(boxAt(NetworkFaceAt(offsetof(sCIspAICamFace, eyeA))), truncated(a.eyeA, 1)) << n;
    EXPECT_EQ(boxAt(NetworkFaceAt(offsetof(sCIspAICamFace, eyeB))), truncated(a.eyeB, 1)) << n;
    EXPECT_EQ(boxAt(FaceAt(offsetof(sCIspAICamFace, eyeA))), truncated(a.eyeA, kOutScale)) << n;
    EXPECT_EQ(boxAt(FaceAt(offsetof(sCIspAICamFace, eyeB))), truncated(a.eyeB, kOutScale)) << n;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(Word(offsetof(sCIspAICamMeta, attributeFlag) + 4 * k), 1u) << n << " " << k;
    }
  }
  /// "attr" "1.7.3" follows the detector's and the tracker's models.
  void ExpectAttributeModel(uint64_t n) {
    const uint64_t info = offsetof(sCIspAICamMeta, modelInfo);
    const uint64_t count = Word(info) & 0xFF;
    ASSERT_GE(count, 1u) << n;
    const uint64_t k = count - 1;
    char name[8] = {}, version[8] = {};
    for (int i = 0; i < 2; ++i) {
      const auto nameWord = static_cast<uint32_t>(Word(info + 21 + 20 * k + 4 * i));
      const auto versionWord = static_cast<uint32_t>(Word(info + 101 + 20 * k + 4 * i));
      std::memcpy(name + 4 * i, &nameWord, 4);
      std::memcpy(version + 4 * i, &versionWord, 4);
    }
    EXPECT_STREQ(name, "attr") << n;
    EXPECT_STREQ(version, "1.7.3") << n;
  }
};

TEST_F(FaceAttributes, TheAttributeNetworkDescribesTheTrackedFaceOnEveryFrame) {
  Property(0x1B14, 1);
  RunFrames([&](uint64_t n) {
    ExpectFace(n, Tracked(), n == 0 ? 0 : 1);
    ExpectAttributes(n);
    ExpectAttributeModel(n);
  });
  uint32_t index = ~0u;
  const auto frames = CallsByFrame(12, &index);
  for (const auto& [frame, programs] : frames) {
    EXPECT_EQ(programs.back(), 12u) << frame;
    EXPECT_EQ(std::count(programs.begin(), programs.end(), 12u), 1) << frame;
  }
  EXPECT_EQ(frames.size(), kFrames);
  EXPECT_EQ(index, 0u) << "batch size 1";
  for (const auto& call : engine.calls()) {
    if (call.program == 12) EXPECT_EQ(call.buffers.size(), 4u) << "block, scratch, in, out";
  }
}

/// Set-up gives every channel the mask 0x3FF, so the mask is written once the networks are set
/// up (0x1B0C): batch size 3 is the smallest allowed above the one face.
TEST_F(FaceAttributes, ABatchMaskAllowingOnlyThreeRunsTheNetworkWithBatchSizeThree) {
  Property(0x1B14, 1);
  Property(0x1B0C, 1);
  Property(0x1B0D, 0x004);
  RunFrames([&](uint64_t n) {
    ExpectFace(n, Tracked(), n == 0 ? 0 : 1);
    ExpectAttributes(n);
  });
  size_t attributeCalls = 0;
  for (const auto& call : engine.calls()) {
    if (call.program != 12) continue;
    ++attributeCalls;
    EXPECT_EQ(call.message.procedureIndex, 2u);
  }
  EXPECT_EQ(attributeCalls, kFrames);
}

}  // namespace
