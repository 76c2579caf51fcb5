// A frame's planes as the overlays draw into them, with the sizes that every write relies on.
#include "q6isp/service/ROIService/roi_overlay.h"
#include "vrn/buffer/CBuffer.h"

namespace roi_overlay {
namespace {

std::span<uint8_t> BytesOf(std::span<std::byte> bytes) {
  return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

Canvas CanvasOver(std::span<uint8_t> luma, std::span<uint8_t> chroma, int32_t width, int32_t height,
                  uint32_t stride) {
  Canvas canvas{luma, chroma, width, height, stride, chroma.empty() && stride >= 2ull * width};
  if (width <= 0 || height <= 0) return {};
  const uint64_t rows = uint64_t{stride} * static_cast<uint64_t>(height);
  const uint64_t chromaRows = uint64_t{stride} * ((static_cast<uint64_t>(height) + 1) / 2);
  const bool fits = canvas.packed ? luma.size() >= rows
                                  : !chroma.empty() && stride >= static_cast<uint64_t>(width) &&
                                        luma.size() >= rows && chroma.size() >= chromaRows;
  return fits ? canvas : Canvas{};
}

Canvas CanvasOf(CBuffer& buffer, int32_t width, int32_t height) {
  const uint32_t stride = buffer.PlaneGet(0).stride;
  return CanvasOver(BytesOf(buffer.DataGet(0)), BytesOf(buffer.DataGet(1)), width, height, stride);
}

}  // namespace roi_overlay
