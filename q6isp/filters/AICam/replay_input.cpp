// The pyramid of a replayed frame, from the debug block of the host metadata buffer that the
// replay file holds. A host file may hold anything: a level is taken only when its planes fit the
// rooms of its section.
#include <cstring>

#include "q6isp/filters/AICam/CAICamResource.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/replay_input";

using q6isp::wire::sCIspAICamDebugBlock;
using q6isp::wire::sCIspAICamLevelHeader;
using q6isp::wire::sCIspAICamMeta;

struct LevelRooms {
  size_t offset;  ///< Of the section in the block.
  size_t luma;
  size_t header;  ///< Of the header in the section.
};
constexpr LevelRooms kLevels[AcFrameInput::kLevels] = {
    {offsetof(sCIspAICamDebugBlock, level0), decltype(sCIspAICamDebugBlock::level0)::kLuma,
     offsetof(decltype(sCIspAICamDebugBlock::level0), header)},
    {offsetof(sCIspAICamDebugBlock, level1), decltype(sCIspAICamDebugBlock::level1)::kLuma,
     offsetof(decltype(sCIspAICamDebugBlock::level1), header)},
    {offsetof(sCIspAICamDebugBlock, level2), decltype(sCIspAICamDebugBlock::level2)::kLuma,
     offsetof(decltype(sCIspAICamDebugBlock::level2), header)},
};

}  // namespace

bool AcReplayLoadInput(CAICamProcDervo2::Resource& resource, AcFrameInput& input) {
  std::byte* buffer = resource.replayBuffer;
  if (buffer == nullptr || resource.replayBytes < sizeof(sCIspAICamMeta)) return false;
  sCIspAICamMeta record;
  std::memcpy(&record, buffer, sizeof(record));
  const uint32_t version = record.version;
  if (version != sCIspAICamMeta::kVersion && version != sCIspAICamMeta::kOlderVersion) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "replay meta ver 0x%x vs. 0x%x",
                   version, sCIspAICamMeta::kOlderVersion);
  }
  // Without channel 0's replay recording the buffer holds the record only: no pyramid to take.
  if (resource.replayBytes < sizeof(sCIspAICamMeta) + sizeof(sCIspAICamDebugBlock)) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "replay buffer %zu without a debug block", resource.replayBytes);
    return false;
  }
  std::byte* block = buffer + sizeof(sCIspAICamMeta);
  for (uint32_t level = 0; level < AcFrameInput::kLevels; ++level) {
    const LevelRooms& rooms = kLevels[level];
    std::byte* section = block + rooms.offset;
    sCIspAICamLevelHeader header;
    std::memcpy(&header, section + rooms.header, sizeof(header));
    const uint32_t width = header.lumaWidth, height = header.lumaHeight;
    const uint32_t lumaStride = header.lumaStride, chromaStride = header.chromaStride;
    const uint32_t chromaHeight = (height + 1) >> 1;
    const uint64_t lumaBytes = uint64_t{lumaStride} * height;
    const uint64_t chromaBytes = uint64_t{chromaStride} * chromaHeight;
    if (width == 0 || height == 0 || width > lumaStride || width > chromaStride ||
        lumaBytes > rooms.luma || chromaBytes > rooms.luma / 2) {
      return false;
    }
    input.luma[level] = reinterpret_cast<uint8_t*>(section);
    input.chroma[level] = reinterpret_cast<uint8_t*>(section + rooms.luma);
    input.pyramid.levelWidth[level] = width;
    input.pyramid.levelHeight[level] = height;
    input.pyramid.strides[level] = {lumaStride, chromaStride};
    input.lumaSize[level] = lumaBytes;
    input.chromaSize[level] = chromaBytes;
  }
  input.pyramid.numLevels = AcFrameInput::kLevels;
  input.fullWidth = input.pyramid.levelWidth[0] * 2;
  input.fullHeight = input.pyramid.levelHeight[0] * 2;
  const AcImageSize detection = AcFrameInput::DetectionFrame(input.fullWidth, input.fullHeight);
  input.detWidth = detection.width;
  input.detHeight = detection.height;
  return true;
}
