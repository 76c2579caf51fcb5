// The detection input's colour through the AI camera: the patch frame (iv_scene.h) posted to the
// filter as the video flow posts a frame, with its three-level pyramid.
//   ivframe (ch, frame, bytes)   posts frame `frame` of the patch scene, its pyramid in samples
//                                of `bytes` (1, 2: value << 8); 0, or 1 when no buffers or room
//                                were left
#include <array>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/ac_harness.h"
#include "q6isp/tests/q6isp_vision/iv_scene.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"

namespace {

namespace colour = vision_test::detection_colour;
using vision_test::BufferPlane;
using vision_test::PlaneLayout;

constexpr uint64_t kNone = ~uint64_t{0};
constexpr size_t kFrameBuffers = 2;
constexpr const char* kPyramidPools[2][2] = {{"ivPyrY8", "ivPyrY16"}, {"ivPyrC8", "ivPyrC16"}};

PlaneLayout Level(PlaneLayout::Kind kind, uint8_t level, uint8_t bytes) {
  return vision_test::LevelLayout(kind, colour::kFrameWidth, colour::kFrameHeight,
                                  static_cast<uint8_t>(level + 1), bytes);
}

/// Levels 0-2 in planes 1-3 of a pyramid buffer; plane 0 (the full resolution) is not read.
CBuffer* Pyramid(PlaneLayout::Kind kind, uint8_t bytes) {
  std::array<vrn::PlaneFormat, 4> planes{};
  planes[0] = {64, 64, 64};
  std::array<BufferPlane, 3> parts{};
  for (uint8_t level = 0; level < 3; ++level) {
    const PlaneLayout layout = Level(kind, level, bytes);
    planes[level + 1] = {layout.size(), 64, layout.stride};
    parts[level] = {static_cast<size_t>(level + 1), layout};
  }
  CBufferPool* pool =
      vision_test::Graph()->Pool(kPyramidPools[kind][bytes - 1], kFrameBuffers, planes);
  return pool != nullptr ? vision_test::TakeFilled(*pool, colour::MakeScene(), parts) : nullptr;
}

CBuffer* FrameMetadata(uint32_t frame, uint8_t bytes) {
  CBufferPool* pool =
      vision_test::Graph()->Pool("ivFrameMeta", kFrameBuffers, sizeof(q6isp::sMetaData));
  CBuffer* buffer = pool != nullptr ? pool->Get(0) : nullptr;
  if (buffer == nullptr) return nullptr;
  auto* record = reinterpret_cast<q6isp::sMetaData*>(buffer->DataGet(0).data());
  std::memset(record, 0, sizeof(*record));
  record->head.frameNumber = frame;
  record->aicam.captureIndex = frame;
  record->aicam.pyramidPixelFormat = bytes == 2 ? q6isp::sMetaDataAICam::kPyramid16Bit : 8;
  buffer->PayloadSet(sizeof(*record));
  return buffer;
}

uint64_t Frame(uint64_t channel, uint64_t frame, uint64_t bytes) {
  if (channel >= vision_test::kChannels || ac_test::inputs[channel] == nullptr) return kNone;
  if (bytes != 1 && bytes != 2) return kNone;
  const auto sample = static_cast<uint8_t>(bytes);
  CBufferPool* secondary = vision_test::Graph()->Pool("ivSecondary", kFrameBuffers, 64);
  std::array<CBuffer*, 4> buffers = {FrameMetadata(static_cast<uint32_t>(frame), sample),
                                     secondary != nullptr ? secondary->Get(0) : nullptr,
                                     Pyramid(PlaneLayout::kLuma, sample),
                                     Pyramid(PlaneLayout::kChroma, sample)};
  // The frame message's extra bytes 4 and 6: the full frame's width and height.
  std::array<std::byte, 8> extra{};
  const uint16_t size[2] = {colour::kFrameWidth, colour::kFrameHeight};
  std::memcpy(extra.data() + 4, size, sizeof size);
  bool complete = true;
  for (CBuffer* buffer : buffers) complete = complete && buffer != nullptr;
  if (complete) {
    complete =
        ac_test::inputs[channel]->Post(vrnMsg::Buffers(frame, buffers, extra), os::kNoWait) == 0;
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();  // The pipe holds its own reference.
  }
  return complete ? 0 : 1;
}

constexpr std::array<DrvStep, 1> kRows{{
    {"ivframe", Frame},
}};

}  // namespace

DRV_STEPS(iv_frame, kRows);
