// The replayed frame's pyramid as the AI camera takes it from a replay buffer the harness fills:
// a host metadata record, then (when the buffer has room for it) the debug block whose pyramid
// sections carry each level's header.
//   abrply (room, stride, version)  loads a replay buffer said to hold `room` bytes, whose record
//                                   has `version` and whose level 0 is 1280 x 800 at `stride`
//                                   (levels 1, 2: 640 x 400, 320 x 200, 8-bit); the full frame as
//                                   width << 16 | height, 0 when nothing was loaded, or all ones
//                                   when a plane lies anywhere but its section
#include <array>
#include <cstring>

#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace {

using q6isp::wire::sCIspAICamDebugBlock;
using q6isp::wire::sCIspAICamLevelHeader;
using q6isp::wire::sCIspAICamMeta;

constexpr uint64_t kNone = ~uint64_t{0};
constexpr size_t kBufferBytes = q6isp::wire::kAICamMetaWithDebugSize;

std::byte* gBuffer = nullptr;

CAICamProcDervo2::Resource& TheResource() {
  static CAICamProcDervo2::Resource resource;
  return resource;
}

std::byte* Buffer() {
  if (gBuffer == nullptr && CSharedMemory::instance != nullptr) {
    const hal::Address block = CSharedMemory::instance->Malloc(kBufferBytes, 0x4D495343);
    const auto bytes = vrn::ResolveHostMemory(block, kBufferBytes);
    gBuffer = bytes ? bytes->data() : nullptr;
  }
  return gBuffer;
}

void PutHeader(std::byte* section, size_t headerAt, uint32_t width, uint32_t height,
               uint32_t stride) {
  sCIspAICamLevelHeader header{};
  header.lumaWidth = width;
  header.lumaHeight = height;
  header.lumaStride = stride;
  header.chromaWidth = width;
  header.chromaHeight = (height + 1) >> 1;
  header.chromaStride = stride;
  std::memcpy(section + headerAt, &header, sizeof header);
}

uint64_t LoadReplay(uint64_t room, uint64_t stride, uint64_t version) {
  std::byte* buffer = Buffer();
  if (buffer == nullptr || room > kBufferBytes) return kNone;
  std::memset(buffer, 0, kBufferBytes);
  const auto recordVersion = static_cast<uint32_t>(version);
  std::memcpy(buffer + offsetof(sCIspAICamMeta, version), &recordVersion, sizeof recordVersion);
  // Level headers 32 bytes before each section's end: 1,966,080, 491,520 and 130,560 bytes in.
  std::byte* block = buffer + sizeof(sCIspAICamMeta);
  std::byte* sections[3] = {block + 256, block + 1966400, block + 2457984};
  PutHeader(sections[0], 1966080, 1280, 800, static_cast<uint32_t>(stride));
  PutHeader(sections[1], 491520, 640, 400, 640);
  PutHeader(sections[2], 130560, 320, 200, 320);
  CAICamProcDervo2::Resource& resource = TheResource();
  resource.replayBuffer = buffer;
  resource.replayBytes = static_cast<size_t>(room);
  AcFrameInput input{};
  const bool loaded = AcReplayLoadInput(resource, input);
  resource.replayBuffer = nullptr;
  resource.replayBytes = 0;
  if (!loaded) return 0;
  // Chroma right behind each luma room: 1,310,720, 327,680 and 87,040 bytes.
  constexpr size_t kLumaRooms[3] = {1310720, 327680, 87040};
  for (size_t level = 0; level < 3; ++level) {
    if (input.luma[level] != reinterpret_cast<uint8_t*>(sections[level]) ||
        input.chroma[level] != reinterpret_cast<uint8_t*>(sections[level] + kLumaRooms[level])) {
      return kNone;
    }
  }
  return uint64_t{input.fullWidth} << 16 | input.fullHeight;
}

constexpr std::array<DrvStep, 1> kRows{{
    {"abrply", LoadReplay},
}};

}  // namespace

DRV_STEPS(ab, kRows);
