// The outputs that the neural engine's peer gives the AI camera's networks for one face beside a
// salient region: laid out where each network puts its outputs (the detector's scales, anchors,
// objectness levels and class, box and angle outputs, channel-major rows of 64 bytes; the
// saliency map; the attribute outputs, output-major), written by (output, channel, row, column).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace s2_test {

// --- Where the networks' outputs lie ---------------------------------------------------------

/// One output of a network's kind-1 buffer: `channels` maps of width x height bytes, channel-major,
/// each row padded to 64 bytes.
struct Tensor {
  uint32_t offset, width, height;
  uint32_t stride() const { return (width + 63) / 64 * 64; }
  size_t At(uint32_t channel, uint32_t row, uint32_t column) const {
    return offset + (size_t{channel} * height + row) * stride() + column;
  }
};

/// A network's canned kind-1 buffer: the fill byte everywhere but the values set.
class CannedOutput {
 public:
  CannedOutput(size_t size, uint8_t fill) : bytes_(size, std::byte{fill}) {}
  void Set(const Tensor& t, uint32_t channel, uint32_t row, uint32_t column, int value) {
    bytes_.at(t.At(channel, row, column)) = static_cast<std::byte>(value & 0xFF);
  }
  std::vector<std::byte> bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
};

/// The face detector (program 9): six scales, maps of the built-in configuration, ten anchors a
/// scale but five on the last; class outputs 0-5 (seven channels an anchor), boxes 6-11 (four),
/// roll 12-17 (12 bins a group of five anchors), yaw 18-23 (5 bins), then the objectness levels
/// of each scale, level l max-pooled l times. Offsets as the resource block's output table.
namespace detector {
constexpr size_t kOutputSize = 2150784;
constexpr uint32_t kMapWidth[6] = {76, 38, 19, 10, 8, 6}, kMapHeight[6] = {56, 28, 14, 7, 5, 3};
constexpr uint32_t kLevels[6] = {7, 5, 3, 1, 1, 1}, kLevelStart[6] = {0, 7, 12, 15, 16, 17};
constexpr uint32_t kOffset[42] = {
    901120, 573440,  393216,  2048000, 212992,  311296, 1409024, 704512,  458752, 2080768, 245760,
    327680, 1785856, 819200,  524288,  2129920, 278528, 360448,  1966080, 868352, 557056,  2146304,
    294912, 376832,  1703936, 0,       32768,   81920,  98304,   114688,  131072, 786432,  147456,
    163840, 180224,  196608,  507904,  49152,   65536,  2113536, 262144,  344064};
constexpr uint32_t kNumClasses = 7, kRollBins = 12, kYawBins = 5;

/// Class (0-5), box (6-11), roll (12-17) or yaw (18-23) output of scale s.
inline Tensor ScaleOutput(uint32_t output) {
  const uint32_t s = output % 6;
  return {kOffset[output], kMapWidth[s], kMapHeight[s]};
}
inline Tensor Objectness(uint32_t scale, uint32_t level) {
  const uint32_t round = (1u << level) - 1;
  return {kOffset[24 + kLevelStart[scale] + level], (kMapWidth[scale] + round) >> level,
          (kMapHeight[scale] + round) >> level};
}
}  // namespace detector

/// The saliency network (program 13): one 76 x 56 map.
namespace saliency {
constexpr size_t kOutputSize = 7168;
constexpr Tensor kMap{0, 76, 56};
constexpr float kScale = 0.007647f;
}  // namespace saliency

/// The attribute network (program 12), output-major: output k of face i at offset k + i whole
/// outputs; each value one row of one byte.
namespace attributes {
constexpr size_t kOutputSize = 104704;
constexpr Tensor kSmile{81920, 1, 1}, kLeftBlink{16384, 1, 1}, kRightBlink{49152, 1, 1},
    kPitch{32768, 1, 1}, kYaw{98304, 1, 1}, kEye{0, 1, 1};
}  // namespace attributes

// --- The face and the salient region ----------------------------------------------------------

/// Scale 1, anchor 5 (60.1 pixels square, the mean of scales 1 and 2) at cell (20, 12).
constexpr uint32_t kScale = 1, kAnchor = 5, kCellX = 20, kCellY = 12;
constexpr int kClassBackground = 0, kClassFace = 90;
constexpr int kBox[4] = {20, -15, 34, 10};
constexpr uint32_t kRollBin = 10, kYawBin = 4;  ///< -120 degrees (reported 240) and 90.
constexpr int kAngleLogit = 50;
/// Rows 10-18, columns 30-41 of the saliency map.
constexpr uint32_t kSalientTop = 10, kSalientBottom = 18, kSalientLeft = 30, kSalientRight = 41;
constexpr int kSalient = 127;

inline std::vector<std::byte> DetectorOutput() {
  using namespace detector;
  CannedOutput out(kOutputSize, 0x80);
  // The cell passes the objectness threshold on every level from the coarsest down.
  for (uint32_t level = 0; level < kLevels[kScale]; ++level) {
    out.Set(Objectness(kScale, level), kAnchor, kCellY >> level, kCellX >> level, 0);
  }
  out.Set(ScaleOutput(kScale), kAnchor * kNumClasses + 0, kCellY, kCellX, kClassBackground);
  out.Set(ScaleOutput(kScale), kAnchor * kNumClasses + 1, kCellY, kCellX, kClassFace);
  for (uint32_t j = 0; j < 4; ++j) {
    out.Set(ScaleOutput(6 + kScale), kAnchor * 4 + j, kCellY, kCellX, kBox[j]);
  }
  const uint32_t group = kAnchor / 5;
  out.Set(ScaleOutput(12 + kScale), group * kRollBins + kRollBin, kCellY, kCellX, kAngleLogit);
  out.Set(ScaleOutput(18 + kScale), group * kYawBins + kYawBin, kCellY, kCellX, kAngleLogit);
  return out.bytes();
}

inline std::vector<std::byte> SaliencyOutput() {
  CannedOutput out(saliency::kOutputSize, 0x80);
  for (uint32_t row = kSalientTop; row <= kSalientBottom; ++row) {
    for (uint32_t column = kSalientLeft; column <= kSalientRight; ++column) {
      out.Set(saliency::kMap, 0, row, column, kSalient);
    }
  }
  return out.bytes();
}

/// Face 0's attributes: a smile, the left eye open, the right one shut, the head level and
/// turned by the yaw bin 4 logit; eye points (0.3, 0.4) and (0.69, 0.42) of the enlarged box.
inline std::vector<std::byte> AttributeOutput() {
  using namespace attributes;
  CannedOutput out(kOutputSize, 0x00);
  const int smile[] = {-20, 20}, left[] = {0, 30, -40}, right[] = {10, -10, -60};
  const int eye[] = {89, 119, 205, 125};
  for (uint32_t c = 0; c < 2; ++c) out.Set(kSmile, c, 0, 0, smile[c]);
  for (uint32_t c = 0; c < 3; ++c) out.Set(kLeftBlink, c, 0, 0, left[c]);
  for (uint32_t c = 0; c < 3; ++c) out.Set(kRightBlink, c, 0, 0, right[c]);
  for (uint32_t c = 0; c < 4; ++c) out.Set(kPitch, c, 0, 0, 0);
  out.Set(kYaw, 4, 0, 0, 30);
  for (uint32_t c = 0; c < 4; ++c) out.Set(kEye, c, 0, 0, eye[c]);
  return out.bytes();
}

}  // namespace s2_test
