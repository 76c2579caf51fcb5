// How the shell's steps take their arguments and answer, for the image and its scenarios alike:
// the packed words of the doubles' records, and the call record's (target, operation) word.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"

namespace graph_test {

/// A step's answer to a channel or an argument out of range.
inline constexpr uint64_t kBadArgument = 0xBAD0'A5C5;
/// "rgarg"'s answer when no such call was recorded.
inline constexpr uint64_t kNoCall = 0xCA11'0000'0000'0000;
/// The channel argument of "rgcount" and "rgarg" that matches any channel.
inline constexpr uint64_t kAnyChannel = UINT64_MAX;

/// "rgsensor" (channel, word, kind | attribute << 32): the sensor's flags. kPhaseDetection sets
/// the third flag (`sensorFlagB`) to 1, as does a kFlagB field that is not 0.
namespace sensor_word {
inline constexpr base::Bit kPresent{0}, kFocusCapable{1}, kPhaseDetection{2};
inline constexpr base::Field kFlagA{.shift = 8, .width = 8}, kFlagB{.shift = 16, .width = 8};
}  // namespace sensor_word

/// "rgstream" (channel, fps | count << 32, word): the frame message's fields.
namespace stream_word {
inline constexpr base::Field kOption{.shift = 0, .width = 8};
inline constexpr base::Field kFrameKind{.shift = 8, .width = 8};
inline constexpr base::Field kSyncGroupSize{.shift = 16, .width = 8};
inline constexpr base::Field kCaptureMode{.shift = 24, .width = 8};
inline constexpr base::Bit kLiveSemaphore{32};
}  // namespace stream_word

/// "rgframes" (channel, which): the frame-history double's counts of a channel's frames.
enum class FrameCount : uint64_t { kPosted, kRefused, kStarved, kSemaphoreSignalled };

/// "rgvflow" (flow target, channel, which): the flow double's counts of a channel's frames.
enum class FlowCount : uint64_t { kFrames, kFramesAsSent, kCarriersPosted, kCarriersRefused };

/// "rgsetup" (flow target, channel, field): the last flow commands' records of a channel.
enum class FlowField : uint64_t {
  kPplMode,
  kDstEn,
  kMpMode,
  kPassCount,
  kStreamCount,
  kInputX,
  kInputY,
  kInputWidth,
  kInputHeight,
  kFrameSemaphore,
  kStream0Format,
  kStream0Width,
  kStream0Height,
  kStartRequestSlot,
  kStartPassIndex,
  kUpdateWidth,
  kUpdateHeight,
  kUpdateFormat,
};

/// "rgback": every one of the doubles' own buffers back.
inline constexpr uint64_t kDoublesBuffersBack = 0x7;

/// "rgcount" (what, channel) and "rgarg" (what, channel, n): which calls.
constexpr uint64_t What(doubles::Target target, doubles::Op op) {
  return uint64_t{static_cast<uint8_t>(target)} << 16 | static_cast<uint16_t>(op);
}
constexpr doubles::Target TargetOf(uint64_t what) {
  return static_cast<doubles::Target>(what >> 16 & 0xFF);
}
constexpr doubles::Op OpOf(uint64_t what) { return static_cast<doubles::Op>(what & 0xFFFF); }

}  // namespace graph_test
