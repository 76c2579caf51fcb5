// One frame's input to the AI-camera filter: its buffers, the three-level YUV pyramid (level 0 is
// the half-resolution image) and the detection frame, the largest region of 608 x 448 with the
// frame's aspect ratio. Built per frame and copied into the processing context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

class CBuffer;

/// The frame's buffers, in message order.
enum AcFrameBuffer : size_t {
  kAcBufMetadata = 0,   ///< Plane 0 holds the frame's `sMetaData`.
  kAcBufSecondary = 1,  ///< The secondary metadata record.
  kAcBufPyrY = 2,       ///< Luma levels 0-2 in planes 1-3.
  kAcBufPyrUV = 3,      ///< Chroma levels 0-2 in planes 1-3.
  kAcFrameBuffers = 4,
};

struct AcFrameInput {
  static constexpr uint32_t kLevels = 3;
  static constexpr uint32_t kDetWidth = 608, kDetHeight = 448;
  /// 19 / 14: from this aspect ratio up, the detection frame is 608 wide.
  static constexpr double kWideAspect = 1.3571428571428572;
  /// The pixel format byte of a frame without metadata, and that of 16-bit samples.
  static constexpr uint8_t kNoMetadataFormat = 8, k16BitFormat = 10;

  /// Takes the planes of `buffers` for a full frame of `width` x `height`: false when a plane
  /// address is missing or the frame size is 0.
  bool Initialize(std::span<CBuffer* const> buffers, uint32_t width, uint32_t height,
                  uint8_t pixelFormat);
  /// The detection frame of a full frame; 0 x 0 for a frame size of 0.
  static AcImageSize DetectionFrame(uint32_t width, uint32_t height);

  uint64_t bufferCount = 0;
  CBuffer* buffers[kAcFrameBuffers] = {};
  AcInputPyramidInfo pyramid{};
  uint32_t fullWidth = 0;
  uint32_t fullHeight = 0;
  uint32_t detWidth = 0;
  uint32_t detHeight = 0;
  uint8_t* luma[kAcMaxPyramidLevels] = {};
  uint8_t* chroma[kAcMaxPyramidLevels] = {};
  uint64_t lumaSize[kAcMaxPyramidLevels] = {};
  uint64_t chromaSize[kAcMaxPyramidLevels] = {};
  uint8_t pixelFormat = kNoMetadataFormat;
};
