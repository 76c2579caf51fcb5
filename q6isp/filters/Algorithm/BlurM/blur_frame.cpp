// The blur-metric filter's memory helpers: the context and the levels at their cached addresses,
// the levels' descriptions, the cache maintenance around the host, and the frame prints.
#include "q6isp/filters/Algorithm/BlurM/blur_frame.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"
#include "vrn/os/os.h"

namespace q6isp::blur_frame {
namespace {

using wire::BlurM::Context;

constexpr const char* kStatusNames[] = {
    "OK",
    "TIMEOUT",
    "RUN_ERROR_NO_RESOURCE",
    "RUN_ERROR_PARAMETER",
    "RUN_ERROR_FILE_ACCESS",
    "RUN_ERROR_OTHERS",
    "RUN_ERROR_ISP_TEAR_DOWN",
};
constexpr size_t kResultHead = 12;  ///< version, the second word, result.

hal::Address Cached(uint64_t address) {
  return BSP_SHARED_CACHED_VIRTUAL_VP(hal::Address(address));
}

}  // namespace

const char* StatusName(int status) {
  return status >= 0 && static_cast<size_t>(status) < std::size(kStatusNames)
             ? kStatusNames[status]
             : "EXE_STATUS_UNKNOWN";
}

uint32_t LevelSide(uint32_t imageSide, size_t level) {
  uint64_t side = imageSide;
  for (size_t i = 0; i <= level; ++i) side = (side + 1) / 2;
  return static_cast<uint32_t>(side);
}

Context* CachedContext(uint64_t address) {
  if (address == 0) return nullptr;
  return hal::ResolveAs<Context>(Cached(address));
}

const uint8_t* CachedLevel(const vrn::Plane& plane) {
  if (!plane.address || plane.size == 0) return nullptr;
  const auto bytes =
      hal::Resolve(BSP_SHARED_CACHED_VIRTUAL_VP(plane.address), plane.size, hal::Access::kRead);
  return bytes ? reinterpret_cast<const uint8_t*>(bytes->data()) : nullptr;
}

void FillInputs(Context& context, const CBuffer& pyramid, uint32_t width, uint32_t height) {
  auto* first = reinterpret_cast<std::byte*>(&context.inputCount);
  const auto* end = reinterpret_cast<std::byte*>(&context.output);
  std::memset(first, 0, static_cast<size_t>(end - first));
  for (size_t l = 0; l < wire::BlurM::kLevels; ++l) {
    const vrn::Plane plane = pyramid.PlaneGet(l);
    auto& input = context.inputs[l];
    input.level = static_cast<uint8_t>(l);
    input.width = LevelSide(width, l);
    input.height = LevelSide(height, l);
    input.size = plane.size;
    input.stride = plane.stride;
  }
  context.inputCount = wire::BlurM::kLevels;
  context.imageWidth = width;
  context.imageHeight = height;
}

void CleanContext(uint64_t address) { WriteBackDataCacheRange(Cached(address), sizeof(Context)); }

void CleanResult(uint64_t address) {
  WriteBackDataCacheRange(Cached(address), kResultHead);
  WriteBackDataCacheRange(Cached(address) + offsetof(Context, output), sizeof(wire::sBlurMOutput));
}

void InvalidateResult(uint64_t address) {
  InvalidateDataCacheRange(Cached(address), kResultHead);
  InvalidateDataCacheRange(Cached(address) + offsetof(Context, output), sizeof(wire::sBlurMOutput));
}

void PrintFrame(const sMetaData& metaData, size_t workAreaBytes) {
  const auto& focus = metaData.focusFrame;
  CLogger::Print("BlurM: CH%d #%08d POS %3d LUX %4d isDEFAULT=%d isFD=%d isTTF=%d\n", focus.channel,
                 static_cast<int>(metaData.head.frameNumber.get()), focus.lensPosition.get(),
                 focus.lux.get(), focus.isDEFAULT.get(), focus.isFD.get(), focus.isTTF.get());
  CLogger::Print("BlurM: sizeof(pTask->pContext->buffers)=%lu\n",
                 static_cast<unsigned long>(workAreaBytes));
  for (size_t i = 0; i < sMetaDataFocusFrame::kWindows; ++i) {
    const int x = focus.windowX[i], y = focus.windowY[i];
    const int w = focus.windowWidth[i], h = focus.windowHeight[i];
    CLogger::Print("BlurM: WIN[%d][sx,sy,ex,ey,w,h]=[%d, %d, %d, %d, %d, %d]\n",
                   static_cast<int>(i), x, y, x + w, y + h, w, h);
  }
}

}  // namespace q6isp::blur_frame
