// Panning detection from two device attitudes: the frame-to-frame image translation of the optical
// axis goes into a ring of ten, and a steady one-signed drift of the last ten frames is panning.
// Free functions without state of their own: the caller owns the ring and the attitudes, calls
// from one task, and advances the ring's write index after each call.
#pragma once

#include <cstdint>

#include "q6isp/service/MotionService/CMotionService.h"

/// The last ten frame-to-frame image translations (pixels); zero-initialised by its owner.
struct _sPanningRingBuffer {
  static constexpr uint32_t kEntries = 10;
  float translation[kEntries][2];  ///< x, y.
  uint32_t index;                  ///< Where the next translation goes (0 to 9).
  uint32_t count;                  ///< Valid entries (0 to 10).
};
static_assert(sizeof(_sPanningRingBuffer) == 88);

/// The rotation from `previous` to `current` seen as an image translation at `focalLengthPx`,
/// stored at the ring's write index (which stays); true once ten entries drift one way by at
/// least `thresholdPx` a frame on average, horizontally or vertically.
bool GVSDetectPanningSimple(_sPanningRingBuffer* ring, const _sQuaternion* previous,
                            const _sQuaternion* current, float focalLengthPx, float thresholdPx);
