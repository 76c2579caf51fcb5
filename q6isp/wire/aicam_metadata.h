// What the AI-camera filter hands the host for each frame: the metadata record at the start of a
// buffer of the channel's metadata pool, the extra information of the buffer message, and the
// optional debug block behind the record that lets a frame be replayed (the input pyramid, the
// result at each stage and the tracker's state). Little-endian at any alignment. Network
// coordinates are those of the detection frame (at most 608 x 448); scaled ones those of the
// channel's processing window 8; normalised boxes are thousandths of the raw frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

/// x, y signed; width, height unsigned.
struct sCIspAICamBox {
  Le<int32_t> x;
  Le<int32_t> y;
  Le<uint32_t> width;
  Le<uint32_t> height;
};
static_assert(sizeof(sCIspAICamBox) == 16);

/// A box normalised to the raw frame, in thousandths.
struct sCIspAICamNormBox {
  Le<int16_t> x;
  Le<int16_t> y;
  Le<int16_t> width;
  Le<int16_t> height;
};
static_assert(sizeof(sCIspAICamNormBox) == 8);

struct sCIspAICamFace {
  sCIspAICamBox face;
  sCIspAICamBox eyeA;
  sCIspAICamBox eyeB;
  sCIspAICamNormBox faceNorm;
  sCIspAICamNormBox eyeANorm;
  sCIspAICamNormBox eyeBNorm;
  Le<uint16_t> square;
  Le<uint16_t> smile;        ///< Low 16 bits of the smile degree.
  Le<int32_t> blinkAverage;  ///< (left + right) / 2, toward zero.
  Le<int32_t> blinkLeft;
  Le<int32_t> blinkRight;
  Le<int32_t> roll;        ///< Degrees.
  Le<int32_t> yaw;         ///< Degrees.
  Le<int32_t> confidence;  ///< 1 to 1000.
  Le<uint32_t> identifier;
};
static_assert(sizeof(sCIspAICamFace) == 104 && offsetof(sCIspAICamFace, eyeA) == 16 &&
              offsetof(sCIspAICamFace, eyeB) == 32 && offsetof(sCIspAICamFace, faceNorm) == 48 &&
              offsetof(sCIspAICamFace, eyeANorm) == 56 &&
              offsetof(sCIspAICamFace, eyeBNorm) == 64 && offsetof(sCIspAICamFace, square) == 72 &&
              offsetof(sCIspAICamFace, smile) == 74 &&
              offsetof(sCIspAICamFace, blinkAverage) == 76 &&
              offsetof(sCIspAICamFace, blinkLeft) == 80 &&
              offsetof(sCIspAICamFace, blinkRight) == 84 && offsetof(sCIspAICamFace, roll) == 88 &&
              offsetof(sCIspAICamFace, yaw) == 92 && offsetof(sCIspAICamFace, confidence) == 96 &&
              offsetof(sCIspAICamFace, identifier) == 100);

struct sCIspAICamObject {
  sCIspAICamBox box;  ///< Scaled.
  sCIspAICamNormBox boxNorm;
  Le<int32_t> confidence;
  Le<uint32_t> identifier;
  Le<uint32_t> type;  ///< 1 to 5.
  Le<uint32_t> carried;
};
static_assert(sizeof(sCIspAICamObject) == 40 && offsetof(sCIspAICamObject, boxNorm) == 16 &&
              offsetof(sCIspAICamObject, confidence) == 24 &&
              offsetof(sCIspAICamObject, identifier) == 28 &&
              offsetof(sCIspAICamObject, type) == 32 && offsetof(sCIspAICamObject, carried) == 36);

/// The extra data of the filter's buffer message with a metadata buffer.
struct sCIspFDProcMsgExtraInfo {
  Le<uint32_t> frameNumber;
  Le<uint32_t> outWidth;
  Le<uint32_t> outHeight;
  Le<uint32_t> faceCount;
};
static_assert(sizeof(sCIspFDProcMsgExtraInfo) == 16 &&
              offsetof(sCIspFDProcMsgExtraInfo, faceCount) == 12);

/// The host metadata record; cleared when its buffer is taken.
struct sCIspAICamMeta {
  static constexpr uint32_t kVersion = 0x20080000;
  static constexpr uint32_t kOlderVersion = 0x10080000;  ///< Also accepted on replay.
  static constexpr uint32_t kConstant28 = 3300;
  static constexpr uint32_t kConstant32 = 0xFFFFFFFF;
  static constexpr size_t kFaces = 32, kObjects = 10;
  static constexpr size_t kModelInfoSize = 213;
  static constexpr size_t kMapBytes = 4480;  ///< 56 rows of 80.

  Le<uint32_t> version;
  Le<uint32_t> frameNumber;
  Le<uint64_t> timestamp;
  Le<uint32_t> outWidth;
  Le<uint32_t> outHeight;
  Le<uint32_t> faceCount;
  Le<uint32_t> constant28;
  Le<uint32_t> constant32;
  Le<uint32_t> attributeFlag[3];  ///< 1 when a reported face has that attribute flag set.
  Le<uint32_t> debugOffset;       ///< 12,672 when the debug block follows, else 0.
  sCIspAICamFace faces[kFaces];   ///< Scaled.
  sCIspAICamFace networkFaces[kFaces];
  Le<float> scale;
  Le<uint32_t> carried[kFaces];
  std::byte modelInfo[kModelInfoSize];  ///< The result's model information, as it stands.
  std::byte pad7053[43];
  Le<uint32_t> objectCount;
  sCIspAICamObject objects[kObjects];
  Le<uint32_t> saliencyPresent;
  sCIspAICamBox saliencyBox;  ///< Scaled.
  sCIspAICamNormBox saliencyNorm;
  Le<int32_t> saliencyConfidence;
  Le<uint32_t> saliencyIdentifier;
  Le<uint32_t> saliencyType;  ///< 6.
  Le<uint32_t> saliencyCarried;
  Le<uint16_t> mapWidth;
  Le<uint16_t> mapHeight;
  Le<uint16_t> mapStride;
  uint8_t mapValid;
  std::byte pad7551[1];
  uint8_t map[kMapBytes];  ///< Copied only when valid.
  std::byte reserved12032[640];
};
static_assert(sizeof(sCIspAICamMeta) == 12672 && offsetof(sCIspAICamMeta, frameNumber) == 4 &&
              offsetof(sCIspAICamMeta, timestamp) == 8 &&
              offsetof(sCIspAICamMeta, outWidth) == 16 &&
              offsetof(sCIspAICamMeta, faceCount) == 24 &&
              offsetof(sCIspAICamMeta, constant28) == 28 &&
              offsetof(sCIspAICamMeta, constant32) == 32 &&
              offsetof(sCIspAICamMeta, attributeFlag) == 36 &&
              offsetof(sCIspAICamMeta, debugOffset) == 48 && offsetof(sCIspAICamMeta, faces) == 52);
static_assert(offsetof(sCIspAICamMeta, networkFaces) == 3380 &&
              offsetof(sCIspAICamMeta, scale) == 6708 &&
              offsetof(sCIspAICamMeta, carried) == 6712 &&
              offsetof(sCIspAICamMeta, modelInfo) == 6840 &&
              offsetof(sCIspAICamMeta, objectCount) == 7096 &&
              offsetof(sCIspAICamMeta, objects) == 7100 &&
              offsetof(sCIspAICamMeta, saliencyPresent) == 7500 &&
              offsetof(sCIspAICamMeta, saliencyBox) == 7504);
static_assert(offsetof(sCIspAICamMeta, saliencyNorm) == 7520 &&
              offsetof(sCIspAICamMeta, saliencyConfidence) == 7528 &&
              offsetof(sCIspAICamMeta, saliencyIdentifier) == 7532 &&
              offsetof(sCIspAICamMeta, saliencyType) == 7536 &&
              offsetof(sCIspAICamMeta, saliencyCarried) == 7540 &&
              offsetof(sCIspAICamMeta, mapWidth) == 7544 &&
              offsetof(sCIspAICamMeta, mapStride) == 7548 &&
              offsetof(sCIspAICamMeta, mapValid) == 7550 && offsetof(sCIspAICamMeta, map) == 7552 &&
              offsetof(sCIspAICamMeta, reserved12032) == 12032);

/// The header at the end of a pyramid section (its size minus 32).
struct sCIspAICamLevelHeader {
  Le<uint32_t> lumaWidth;
  Le<uint32_t> lumaHeight;
  Le<uint32_t> lumaStride;
  Le<uint32_t> zero;
  Le<uint32_t> chromaWidth;   ///< = lumaWidth.
  Le<uint32_t> chromaHeight;  ///< (lumaHeight + 1) >> 1.
  Le<uint32_t> chromaStride;
  std::byte pad28[4];
};
static_assert(sizeof(sCIspAICamLevelHeader) == 32);

/// One pyramid level: luma in its room, chroma in half that room behind it, the header at the end.
template <size_t kLumaRoom>
struct sCIspAICamPyramidSection {
  static constexpr size_t kLuma = kLumaRoom, kChroma = kLumaRoom / 2;
  uint8_t luma[kLuma];
  uint8_t chroma[kChroma];
  sCIspAICamLevelHeader header;
  std::byte pad[(64 - (kLuma + kChroma + 32) % 64) % 64];
};

/// The result of the frame after each stage (snapshots 0-5), each an `AcResult` as it stands.
struct sCIspAICamSnapshots {
  static constexpr size_t kCount = 6, kStride = 8192, kResultSize = 5992;
  uint8_t taken[kCount];
  std::byte snapshot[kCount][kStride];  ///< Snapshot k at 6 + 8,192 k.
  std::byte pad[58];
};
static_assert(sizeof(sCIspAICamSnapshots) == 49216 && offsetof(sCIspAICamSnapshots, snapshot) == 6);

struct sCIspAICamDebugBlock {
  static constexpr uint32_t kSize = 3006592;
  static constexpr size_t kSections = 24, kPresentSections = 5;
  static constexpr size_t kTrackerStateSize = 368708;  ///< The tracker's external state.
  /// Sections 0-4 as written: what each holds, before rounding up to 64.
  static constexpr uint32_t kSectionSizes[kPresentSections] = {1966112, 491552, 130592, 49158,
                                                               kTrackerStateSize};
  static constexpr uint32_t kHeaderSize = 256;

  struct Section {
    Le<uint32_t> size;
    Le<uint32_t> offset;
  };

  uint8_t pyramidWritten;  ///< 1 once the pyramid sections hold this frame.
  std::byte pad1[3];
  Le<uint32_t> totalSize;  ///< kSize.
  Section sections[kSections];
  std::byte reserved200[56];
  sCIspAICamPyramidSection<1310720> level0;  ///< 1,280 x 1,024 luma bytes.
  sCIspAICamPyramidSection<327680> level1;   ///< 640 x 512.
  sCIspAICamPyramidSection<87040> level2;    ///< 320 x 272.
  sCIspAICamSnapshots snapshots;
  std::byte trackerState[kTrackerStateSize];
  std::byte pad3006532[60];
};
static_assert(sizeof(sCIspAICamPyramidSection<1310720>) == 1966144 &&
              offsetof(sCIspAICamPyramidSection<1310720>, header) == 1966080 &&
              sizeof(sCIspAICamPyramidSection<327680>) == 491584 &&
              offsetof(sCIspAICamPyramidSection<327680>, header) == 491520 &&
              sizeof(sCIspAICamPyramidSection<87040>) == 130624 &&
              offsetof(sCIspAICamPyramidSection<87040>, header) == 130560);
static_assert(sizeof(sCIspAICamDebugBlock) == sCIspAICamDebugBlock::kSize &&
              offsetof(sCIspAICamDebugBlock, totalSize) == 4 &&
              offsetof(sCIspAICamDebugBlock, sections) == 8 &&
              offsetof(sCIspAICamDebugBlock, reserved200) == 200 &&
              offsetof(sCIspAICamDebugBlock, level0) == 256 &&
              offsetof(sCIspAICamDebugBlock, level1) == 1966400 &&
              offsetof(sCIspAICamDebugBlock, level2) == 2457984 &&
              offsetof(sCIspAICamDebugBlock, snapshots) == 2588608 &&
              offsetof(sCIspAICamDebugBlock, trackerState) == 2637824);

/// A metadata buffer with the debug block.
inline constexpr size_t kAICamMetaWithDebugSize =
    sizeof(sCIspAICamMeta) + sizeof(sCIspAICamDebugBlock);
static_assert(kAICamMetaWithDebugSize == 3019264);

}  // namespace q6isp::wire
