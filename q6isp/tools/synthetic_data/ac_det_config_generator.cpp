// The detection node's built-in configurations: the face detector's 3,168-byte image, laid out
// from its tables with the anchors computed by their rule in single precision, and the object
// detector's data, of which only the length (2,004 bytes) is known: a label and zeros.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

// Length of every per-scale table below; entry s of each one describes the same scale, so a change
// to one scale touches all of them.
constexpr uint32_t kScales = 6;
constexpr size_t kObjectDetectorLength = 2004;

/// The blocks whose outputs make scales 0 to 5.
constexpr const char* kBlocks[kScales] = {"block8_box", "block7_box",  "block6_box",
                                          "block9_box", "block10_box", "block11_box"};
// For scales 0 to 2 the map is the 608 x 448 input divided by the stride: 608 / 8 = 76 and 448 / 8
// = 56. From scale 3 on the stride stays at 64 and each map is two cells smaller than the last in
// both directions.
constexpr uint32_t kMapWidth[kScales] = {76, 38, 19, 10, 8, 6};
constexpr uint32_t kMapHeight[kScales] = {56, 28, 14, 7, 5, 3};
// From scale 3 to 5 the offset grows by one stride of 64 per scale (31.5, 95.5, 159.5), which
// matches maps that lose one cell at each edge.
constexpr float kOffsetX[kScales] = {7.5f, 15.5f, 31.5f, 31.5f, 95.5f, 159.5f};
constexpr float kOffsetY[kScales] = {7.5f, 15.5f, 31.5f, 63.5f, 127.5f, 191.5f};
constexpr float kStride[kScales] = {8, 16, 32, 64, 64, 64};
// The last scale has only the first group of five: the second group needs the base size of the
// following scale, and there is none after scale 5.
constexpr uint32_t kAnchors[kScales] = {10, 10, 10, 10, 10, 5};
/// Base sizes as fractions of the input height 448.
constexpr float kBaseFraction[kScales] = {0.04f, 0.09f, 0.2f, 0.4f, 0.6f, 0.9f};
/// Width over height within a group of five anchors.
constexpr float kRatios[5] = {1.0f, 0.5f, 2.0f, 3.0f, 1.0f / 3.0f};
// Non-zero exactly at the ids listed in kClassIds (1, 2, 3, 4, 6, 9), in this table and in kLow,
// so the tables are laid out by class id and not by foreground channel. A new id needs an entry in
// all three.
constexpr float kHigh[10] = {0, 0.59f, 0.6f, 0.62f, 0.76f, 0, 0.76f, 0, 0, 1.0f};
constexpr float kLow[10] = {0, 0.4f, 0.4f, 0.3f, 0.3f, 0, 0.3f, 0, 0, 1.0f};
constexpr uint32_t kClassIds[6] = {1, 2, 3, 4, 6, 9};
// Twelve bins 30 degrees apart, going down from 180; -180 is absent because it is the same angle
// as 180.
constexpr int32_t kRollAngles[12] = {180, 150, 120, 90, 60, 30, 0, -30, -60, -90, -120, -150};
// Only the first five entries are bins, as numYawBins says; the three trailing zeros fill up the
// field and are not further 0 degree bins.
constexpr int32_t kYawAngles[8] = {-90, -45, 0, 45, 90, 0, 0, 0};
constexpr float kClassScales[kScales] = {0.035467f, 0.03365f,  0.040839f,
                                         0.042181f, 0.035891f, 0.028923f};
constexpr float kBoxScales[kScales] = {0.014962f, 0.00684f,  0.006177f,
                                       0.005549f, 0.005162f, 0.004698f};
constexpr float kRollScales[kScales] = {0.067267f, 0.101719f, 0.102953f,
                                        0.082766f, 0.042997f, 0.03975f};
constexpr float kYawScales[kScales] = {0.042749f, 0.078766f, 0.075722f,
                                       0.087453f, 0.050745f, 0.032787f};
constexpr uint32_t kObjectnessLevels[kScales] = {7, 5, 3, 1, 1, 1};
// Running sum of kObjectnessLevels: 0, 7, 7 + 5 = 12, 12 + 3 = 15, 16, 17. The levels of all
// scales thus occupy 18 consecutive objectness outputs without overlap, and a changed level count
// shifts every later start.
constexpr uint32_t kObjectnessStart[kScales] = {0, 7, 12, 15, 16, 17};
/// Objectness scales of each scale's levels.
constexpr float kObjectnessScales[kScales] = {0.051405f, 0.055827f, 0.054144f,
                                              0.060719f, 0.051169f, 0.036743f};
/// Logits of 0.3 (scales 0, 1) and 0.1.
constexpr float kObjectnessThreshold[kScales] = {-0.8473f, -0.8473f, -2.1972f,
                                                 -2.1972f, -2.1972f, -2.1972f};

// Clears the field before copying, so the bytes after the text are zero. The limit is a fixed 30
// and is not derived from kAcNameSize, so the two must be kept in step. The longest names built
// here have 28 characters, such as "block10_box/conv_roll/Conv2D".
void Name(char (&field)[kAcNameSize], const std::string& text) {
  Require(text.size() <= 30, "an output name holds at most 30 characters");
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
}

/// Anchor sizes: anchors 0-4 of base size b_s, 5-9 of sqrt(b_s · b_s+1), ratios 1, 1/2, 2, 3, 1/3.
void Anchors(AcDetNodeConfig& c) {
  float base[kScales];
  for (uint32_t s = 0; s < kScales; ++s) base[s] = 448.0f * kBaseFraction[s];
  for (uint32_t s = 0; s < kScales; ++s) {
    for (uint32_t a = 0; a < kAnchors[s]; ++a) {
      // Scale 0 has base 448 x 0.04 = 17.92 and scale 1 has 40.32, so anchors 5 to 9 of scale 0
      // use sqrt(17.92 x 40.32) = 26.88. At scale 5, base[s + 1] would lie past the array;
      // kAnchors[5] = 5 keeps a below 5 there.
      const float size = a < 5 ? base[s] : std::sqrt(base[s] * base[s + 1]);
      // Multiplying the width and dividing the height by the root keeps the area at size squared
      // while width / height equals the ratio. Ratio 2 at size 17.92 gives about 25.34 x 12.67.
      const float root = std::sqrt(kRatios[a % 5]);
      c.anchorWidth[s][a] = size * root;
      c.anchorHeight[s][a] = size / root;
    }
  }
}

void Outputs(AcDetNodeConfig& c) {
  for (uint32_t s = 0; s < kScales; ++s) {
    const std::string block = kBlocks[s];
    Name(c.outputName[AcDetOutputIndex::Class(s, 0)], block + "/conv_cls/Conv2D");
    Name(c.outputName[AcDetOutputIndex::Box(s)], block + "/conv_loc/Conv2D");
    Name(c.outputName[AcDetOutputIndex::Roll(s)], block + "/conv_roll/Conv2D");
    Name(c.outputName[AcDetOutputIndex::Yaw(s)], block + "/conv_yaw/Conv2D");
    c.outputScale[AcDetOutputIndex::Class(s, 0)] = kClassScales[s];
    c.outputScale[AcDetOutputIndex::Box(s)] = kBoxScales[s];
    c.outputScale[AcDetOutputIndex::Roll(s)] = kRollScales[s];
    c.outputScale[AcDetOutputIndex::Yaw(s)] = kYawScales[s];
  }
  // The pooled levels are numbered across scales: MaxPool2D, MaxPool2D_1, ...
  uint32_t pool = 0;
  for (uint32_t s = 0; s < kScales; ++s) {
    for (uint32_t l = 0; l < kObjectnessLevels[s]; ++l) {
      // Level 0 is the scale's own convolution output and later levels are pooled ones. Since pool
      // is not reset between scales, scale 0 takes MaxPool2D to MaxPool2D_5, and level 1 of scale
      // 1 becomes objectness output 7 + 1 = 8 with the name MaxPool2D_6.
      const uint32_t index = AcDetOutputIndex::Objectness(kObjectnessStart[s] + l);
      std::string name = std::string(kBlocks[s]) + "/conv_obj/Conv2D";
      if (l > 0) {
        name = "MaxPool2D" + (pool == 0 ? std::string() : "_" + std::to_string(pool)) +
               "/MaxPool/MaxPool";
        ++pool;
      }
      Name(c.outputName[index], name);
      c.outputScale[index] = kObjectnessScales[s];
    }
  }
}

AcDetNodeConfig FaceConfiguration() {
  // Zeroed first, so fields not set below hold 0 and the five version characters, copied without a
  // terminator, are followed by zero.
  AcDetNodeConfig c{};
  std::memcpy(c.version, "8.7.2", 5);
  c.input = AcTensorDesc{
      .height = 448, .width = 608, .channels = 4, .type = kBmUint8, .scale = 1.0f, .zeroPoint = 0};
  c.numClasses = 7;
  c.maxResults = 10;
  c.unusedThresholds[0] = 0.2f;
  c.unusedThresholds[1] = 0.55f;
  c.mergeLimit = 0.6f;
  c.mergeDistanceFactor = 1.0f;
  c.nmsThreshold = 0.5f;
  c.crossClassThreshold = 0.8f;
  c.smallRectOverlap = 0.55f;
  c.smallRectAreaRatio = 0.8f;
  c.lowMergeOverlap = 0.3f;
  c.lowMergeGap = 5;
  c.lowMergeMinCount = 10;
  c.maxCandidates = 500;
  c.candidateOverflowScore = 0.4f;
  c.numScales = kScales;
  for (uint32_t s = 0; s < kScales; ++s) {
    c.mapWidth[s] = kMapWidth[s];
    c.mapHeight[s] = kMapHeight[s];
    c.anchorOffsetX[s] = kOffsetX[s];
    c.anchorOffsetY[s] = kOffsetY[s];
    c.anchorStride[s] = kStride[s];
    c.numAnchors[s] = kAnchors[s];
    c.numForegroundChannels[s] = 6;
    // The foreground channels are 1 to 6 of the seven classes; channel 0 is left out.
    for (uint32_t k = 0; k < 6; ++k) c.foregroundChannel[s][k] = k + 1;
    c.objectnessLevels[s] = kObjectnessLevels[s];
    c.objectnessStart[s] = kObjectnessStart[s];
    c.objectnessThreshold[s] = kObjectnessThreshold[s];
  }
  Anchors(c);
  // These copies take their length from the source table and convert nothing, so each destination
  // field must have the same element type and at least as many elements.
  std::memcpy(c.highScoreThreshold, kHigh, sizeof kHigh);
  std::memcpy(c.lowScoreThreshold, kLow, sizeof kLow);
  std::memcpy(c.classId, kClassIds, sizeof kClassIds);
  c.numRollBins = 12;
  std::memcpy(c.rollAngle, kRollAngles, sizeof kRollAngles);
  c.numYawBins = 5;
  std::memcpy(c.yawAngle, kYawAngles, sizeof kYawAngles);
  c.numSplitScales = 0;
  c.numSecondaryChannels = 1;
  Outputs(c);
  c.enableMergeSteps = 0;
  return c;
}

void Generate(DataWriter& writer) {
  const AcDetNodeConfig face = FaceConfiguration();
  // Guards the anchor rule before anything is written: the height of anchor 1 is 17.92 / sqrt(0.5)
  // = 25.3427, so swapping width and height or reordering the ratios fails here.
  Require(std::fabs(face.anchorWidth[0][0] - 17.92f) < 1e-5f &&
              std::fabs(face.anchorHeight[0][1] - 25.3427f) < 1e-4f,
          "anchor 0 of scale 0 is 17.92 square, anchor 1 25.3427 high");
  std::vector<uint8_t> bytes(sizeof face);
  std::memcpy(bytes.data(), &face, sizeof face);
  writer.Bytes("kAcDetFaceNodeConfigDefaultRawData", bytes,
               "The face detector's configuration (little-endian, 3,168 bytes).");

  std::vector<uint8_t> objectDetector(kObjectDetectorLength, 0);
  const char label[] = "synthetic object-detector data: the length alone is known";
  std::memcpy(objectDetector.data(), label, sizeof label);
  writer.Bytes("kAcDetODNodeConfigDefaultRawData", objectDetector,
               "The object detector's data: a label and zeros, 2,004 bytes, which the node "
               "refuses for its length.");
}

// The only route to Generate, which nothing else here calls.
const Registration registration{
    "ac_det_config", "Built-in configurations of the AI camera's detection node.", &Generate};

}  // namespace
}  // namespace synthetic
