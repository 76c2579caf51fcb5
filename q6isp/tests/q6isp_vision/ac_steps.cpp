// The harness's side of the AI-camera filter: the frames that the video flow will post, the
// channel calls of the graph, the property writes the stream controller forwards, and the records
// the filter posts.
//   acstart (ch) / acstop (ch)   starts or stops the filter's channel
//   acprop (ch, id, value)       a property write; its answer
//   acframe (ch, frame, mode)    posts frame `frame` of 2,560 x 1,600, Y = Cb = Cr = 128;
//                                mode bit 0: 16-bit pyramid; bit 1: the message gives no
//                                frame size; bits 8-15 the saliency gate;
//                                0, or 1 when no buffers or room were left
//   acprep (frame, mode)         makes frame `frame` ready as acframe does, without posting it
//   acpost (ch)                  posts the frame made ready
//   acrec (ch)                   takes the next record posted on the channel: 1, or 0 for none
//   acrw (at) / acrx (at)        the 32-bit word at byte `at` of the last record / its extra
//   aarst / aarpl                the status word / plane 0's payload of the last record's buffer
//   aclvl (level, at)            the 32-bit word at byte `at` of the last record's level header
//   acbufs                       buffers of the harness's frame pools that are out
#include <array>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/ac_harness.h"
#include "q6isp/tests/q6isp_vision/scene_fill.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/wire/aicam_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kWidth = 2560, kHeight = 1600;
constexpr size_t kFrameBuffers = 3;
constexpr uint64_t kTicksPerFrame = 200000;  ///< The frames' time stamps, 30 a second at 6 MHz.

/// The record with its debug block's header and section table (the first 256 bytes), and the
/// three pyramid levels' headers.
std::array<std::byte, sizeof(q6isp::wire::sCIspAICamMeta) + 256> gRecord{};
std::array<q6isp::wire::sCIspAICamLevelHeader, 3> gLevels{};
std::array<std::byte, vrn::kBufferExtraSize> gExtra{};
uint16_t gStatus = 0;
uint32_t gPayload = 0;

using vision_test::BufferPlane;
using vision_test::PlaneLayout;

constexpr const char* kNames[2][2] = {{"acPyrY8", "acPyrY16"}, {"acPyrC8", "acPyrC16"}};

/// Levels 0-2 of a pyramid in planes 1-3; plane 0 (the full resolution) is not read.
std::array<vrn::PlaneFormat, 4> PyramidPlanes(PlaneLayout::Kind kind, uint8_t bytes) {
  std::array<vrn::PlaneFormat, 4> planes{};
  planes[0] = {64, 64, 64};
  for (uint8_t level = 0; level < 3; ++level) {
    const PlaneLayout layout =
        vision_test::LevelLayout(kind, kWidth, kHeight, static_cast<uint8_t>(level + 1), bytes);
    planes[level + 1] = {layout.size(), 64, layout.stride};
  }
  return planes;
}

CBuffer* Pyramid(PlaneLayout::Kind kind, bool wide) {
  const uint8_t bytes = wide ? 2 : 1;
  const auto planes = PyramidPlanes(kind, bytes);
  CBufferPool* pool = vision_test::Graph()->Pool(kNames[kind][wide], kFrameBuffers, planes);
  if (pool == nullptr) return nullptr;
  const vision_test::Scene scene{.width = kWidth, .height = kHeight, .raw16 = false};
  std::array<BufferPlane, 3> parts{};
  for (uint8_t level = 0; level < 3; ++level) {
    parts[level] = {
        static_cast<size_t>(level + 1),
        vision_test::LevelLayout(kind, kWidth, kHeight, static_cast<uint8_t>(level + 1), bytes)};
  }
  return vision_test::TakeFilled(*pool, scene, parts);
}

CBuffer* FrameMetadata(uint32_t frame, bool wide, uint8_t gate) {
  CBufferPool* pool =
      vision_test::Graph()->Pool("acFrameMeta", kFrameBuffers, sizeof(q6isp::sMetaData));
  CBuffer* buffer = pool != nullptr ? pool->Get(0) : nullptr;
  if (buffer == nullptr) return nullptr;
  auto* record = reinterpret_cast<q6isp::sMetaData*>(buffer->DataGet(0).data());
  std::memset(record, 0, sizeof(*record));
  record->head.frameNumber = frame;
  record->head.timestamp = uint64_t{frame} * kTicksPerFrame;
  record->aicam.captureIndex = frame;
  record->aicam.saliencyGate = static_cast<uint16_t>(gate << 8);
  record->aicam.pyramidPixelFormat = wide ? q6isp::sMetaDataAICam::kPyramid16Bit : 8;
  buffer->PayloadSet(sizeof(*record));
  return buffer;
}

uint64_t Start(uint64_t channel, uint64_t, uint64_t) {
  return ac_test::filter != nullptr ? static_cast<uint64_t>(ac_test::filter->ChannelStart(channel))
                                    : kNone;
}

uint64_t Stop(uint64_t channel, uint64_t, uint64_t) {
  return ac_test::filter != nullptr
             ? static_cast<uint64_t>(ac_test::filter->ChannelStop(channel, os::kForever))
             : kNone;
}

uint64_t Property(uint64_t channel, uint64_t id, uint64_t value) {
  return ac_test::filter != nullptr
             ? static_cast<uint64_t>(ac_test::filter->PropertyWrite(
                   channel, static_cast<unsigned>(id), static_cast<unsigned>(value)))
             : kNone;
}

/// A frame made ready and not yet posted.
struct Prepared {
  std::array<CBuffer*, 4> buffers{};
  std::array<std::byte, 8> extra{};
  uint64_t frame = 0;
};
Prepared gPrepared;

bool Prepare(uint64_t frame, uint64_t mode) {
  const bool wide = (mode & 1) != 0;
  const auto gate = static_cast<uint8_t>(mode >> 8);
  CBufferPool* secondaryPool = vision_test::Graph()->Pool("acSecondary", kFrameBuffers, 64);
  gPrepared.buffers = {FrameMetadata(static_cast<uint32_t>(frame), wide, gate),
                       secondaryPool != nullptr ? secondaryPool->Get(0) : nullptr,
                       Pyramid(PlaneLayout::kLuma, wide), Pyramid(PlaneLayout::kChroma, wide)};
  const bool sizeless = (mode & 2) != 0;
  const uint16_t size[2] = {static_cast<uint16_t>(sizeless ? 0 : kWidth),
                            static_cast<uint16_t>(sizeless ? 0 : kHeight)};
  gPrepared.extra = {};
  std::memcpy(gPrepared.extra.data() + 4, size, sizeof size);
  gPrepared.frame = frame;
  bool complete = true;
  for (CBuffer* buffer : gPrepared.buffers) complete = complete && buffer != nullptr;
  return complete;
}

/// Posts the prepared frame; every buffer's harness reference goes back either way.
bool PostPrepared(uint64_t channel, bool complete) {
  if (complete) {
    const vrnMsg message = vrnMsg::Buffers(gPrepared.frame, gPrepared.buffers, gPrepared.extra);
    complete = ac_test::inputs[channel]->Post(message, os::kNoWait) == 0;
  }
  for (CBuffer*& buffer : gPrepared.buffers) {
    if (buffer != nullptr) buffer->Release();  // The pipe holds its own reference.
    buffer = nullptr;
  }
  return complete;
}

bool ChannelBound(uint64_t channel) {
  return channel < vision_test::kChannels && ac_test::inputs[channel] != nullptr;
}

uint64_t Frame(uint64_t channel, uint64_t frame, uint64_t mode) {
  if (!ChannelBound(channel)) return kNone;
  return PostPrepared(channel, Prepare(frame, mode)) ? 0 : 1;
}

uint64_t PrepareFrame(uint64_t frame, uint64_t mode, uint64_t) {
  return Prepare(frame, mode) ? 0 : 1;
}

uint64_t PostFrame(uint64_t channel, uint64_t, uint64_t) {
  if (!ChannelBound(channel)) return kNone;
  return PostPrepared(channel, gPrepared.buffers[0] != nullptr) ? 0 : 1;
}

uint64_t Record(uint64_t channel, uint64_t, uint64_t) {
  if (channel >= vision_test::kChannels || ac_test::outputs[channel] == nullptr) return kNone;
  vrnMsg message;
  if (ac_test::outputs[channel]->Pend(&message, os::kNoWait) != 0) return 0;
  const auto references = message.References();
  if (references.empty() || references[0] == nullptr) return 0;
  CBuffer* buffer = references[0];
  gStatus = buffer->StatusGet();
  gPayload = buffer->PlaneGet(0).payload;
  const auto bytes = buffer->DataGet(0);
  std::memcpy(gRecord.data(), bytes.data(), std::min(bytes.size(), gRecord.size()));
  gLevels = {};
  if (bytes.size() >= q6isp::wire::kAICamMetaWithDebugSize) {
    const auto* debug = reinterpret_cast<const q6isp::wire::sCIspAICamDebugBlock*>(
        bytes.data() + sizeof(q6isp::wire::sCIspAICamMeta));
    gLevels = {debug->level0.header, debug->level1.header, debug->level2.header};
  }
  std::memcpy(gExtra.data(), message.buffers.extra, gExtra.size());
  for (CBuffer* posted : references) {
    if (posted != nullptr) posted->Release();
  }
  return 1;
}

uint64_t WordOf(std::span<const std::byte> bytes, uint64_t at) {
  if (at + sizeof(uint32_t) > bytes.size()) return kNone;
  uint32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

uint64_t RecordWord(uint64_t at, uint64_t, uint64_t) { return WordOf(gRecord, at); }
uint64_t ExtraWord(uint64_t at, uint64_t, uint64_t) { return WordOf(gExtra, at); }
uint64_t RecordStatus(uint64_t, uint64_t, uint64_t) { return gStatus; }
uint64_t RecordPayload(uint64_t, uint64_t, uint64_t) { return gPayload; }

uint64_t LevelWord(uint64_t level, uint64_t at, uint64_t) {
  if (level >= gLevels.size()) return kNone;
  return WordOf(base::BytesOf(gLevels[level]), at);
}

uint64_t Outstanding(CBufferPool* pool) {
  return pool != nullptr ? pool->BufferTotGet() - pool->BufferInPoolGet() : 0;
}

uint64_t BuffersOut(uint64_t, uint64_t, uint64_t) {
  vision_test::VisionGraph* graph = vision_test::Graph();
  uint64_t out = Outstanding(graph->Pool("acFrameMeta", kFrameBuffers, sizeof(q6isp::sMetaData))) +
                 Outstanding(graph->Pool("acSecondary", kFrameBuffers, 64));
  for (const auto kind : {PlaneLayout::kLuma, PlaneLayout::kChroma}) {
    for (const bool wide : {false, true}) {
      const auto planes = PyramidPlanes(kind, wide ? 2 : 1);
      out += Outstanding(graph->Pool(kNames[kind][wide], kFrameBuffers, planes));
    }
  }
  return out;
}

constexpr std::array<DrvStep, 13> kRows{{
    {"aclvl", LevelWord},
    {"acprep", PrepareFrame},
    {"acpost", PostFrame},
    {"acstart", Start},
    {"acstop", Stop},
    {"acprop", Property},
    {"acframe", Frame},
    {"acrec", Record},
    {"acrw", RecordWord},
    {"acrx", ExtraWord},
    {"aarst", RecordStatus},
    {"aarpl", RecordPayload},
    {"acbufs", BuffersOut},
}};

}  // namespace

DRV_STEPS(ac, kRows);
