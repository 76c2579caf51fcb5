// The frame's pyramid from its buffers, and the detection frame.
#include "q6isp/filters/AICam/AcFrameInput.h"

#include "vrn/buffer/CBuffer.h"

namespace {

constexpr uint32_t Half(uint32_t size) { return (size + 1) >> 1; }

}  // namespace

AcImageSize AcFrameInput::DetectionFrame(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return {0, 0};
  if (static_cast<double>(width) / height >= kWideAspect) {
    return {kDetWidth, static_cast<uint32_t>(uint64_t{kDetWidth} * height / width)};
  }
  return {static_cast<uint32_t>(uint64_t{kDetHeight} * width / height), kDetHeight};
}

bool AcFrameInput::Initialize(std::span<CBuffer* const> frameBuffers, uint32_t width,
                              uint32_t height, uint8_t format) {
  *this = AcFrameInput{};
  bufferCount = frameBuffers.size();
  for (size_t i = 0; i < frameBuffers.size() && i < kAcFrameBuffers; ++i) {
    buffers[i] = frameBuffers[i];
  }
  pixelFormat = format;
  fullWidth = width;
  fullHeight = height;
  const AcImageSize detection = DetectionFrame(width, height);
  detWidth = detection.width;
  detHeight = detection.height;
  if (detWidth == 0 || detHeight == 0) return false;

  pyramid.format = format == k16BitFormat ? 1 : 0;
  pyramid.numLevels = kLevels;
  uint32_t levelWidth = width, levelHeight = height;
  const CBuffer* lumaBuffer = buffers[kAcBufPyrY];
  const CBuffer* chromaBuffer = buffers[kAcBufPyrUV];
  if (lumaBuffer == nullptr || chromaBuffer == nullptr) return false;
  for (uint32_t level = 0; level < kLevels; ++level) {
    levelWidth = Half(levelWidth);
    levelHeight = Half(levelHeight);
    pyramid.levelWidth[level] = levelWidth;
    pyramid.levelHeight[level] = levelHeight;
    // Level L is plane L + 1 of both buffers; plane 0 is the full resolution.
    const auto lumaPlane = lumaBuffer->DataGet(level + 1);
    const auto chromaPlane = chromaBuffer->DataGet(level + 1);
    if (lumaPlane.empty() || chromaPlane.empty()) return false;
    pyramid.strides[level] = {lumaBuffer->PlaneGet(level + 1).stride,
                              chromaBuffer->PlaneGet(level + 1).stride};
    luma[level] = reinterpret_cast<uint8_t*>(lumaPlane.data());
    chroma[level] = reinterpret_cast<uint8_t*>(chromaPlane.data());
    lumaSize[level] = lumaPlane.size();
    chromaSize[level] = chromaPlane.size();
  }
  return true;
}
