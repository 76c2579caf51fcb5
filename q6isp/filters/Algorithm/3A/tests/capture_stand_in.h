// The capture filter as the 3A filters see it, in the 3A test image: per frame it builds the
// frame's `sMetaData` from the sensor's report and a host metadata record with exposure,
// white-balance and tone-statistics sections, hands them with the statistics block to the
// channel's exposure and white-balance filters, and takes what they post on their outputs (four
// result buffers a channel). The sensor itself is the scenario's: the stand-in applies nothing.
#pragma once

#include <cstdint>

#include "q6isp/filters/Algorithm/3A/tests/wire.h"

namespace test3a {

class CaptureStandIn {
 public:
  /// Posts one frame and fills `answer` with what the filters posted for it.
  void Frame(const FrameRequest& request, FrameAnswer& answer);

  /// Frames taken, and those whose statistics block the host could not lend.
  uint32_t frames() const { return frames_; }
  uint32_t refused() const { return refused_; }

 private:
  uint32_t frames_ = 0;
  uint32_t refused_ = 0;
};

}  // namespace test3a
