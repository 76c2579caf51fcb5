// The kinds of frame, as the host, the frame-type decision, rate control and the picture buffers
// all number them.
#pragma once

#include <cstdint>

namespace cendro {

enum class FrameType : uint32_t {
  kI = 0,
  kP = 1,
  kB = 2,
  kIdr = 3,
  /// The host leaves the choice to the firmware.
  kAutomatic = 5,
  /// Two more intra kinds, which only a host asks for. The second empties the picture buffer.
  kHostI = 8,
  kHostIdr = 9,
  kReferenceB = 11,
  kUndecided = 13,
};

constexpr bool IsIdr(FrameType type) {
  return type == FrameType::kIdr || type == FrameType::kHostIdr;
}
constexpr bool IsIntra(FrameType type) {
  return IsIdr(type) || type == FrameType::kI || type == FrameType::kHostI;
}
constexpr bool IsB(FrameType type) {
  return type == FrameType::kB || type == FrameType::kReferenceB;
}

enum class ForceKind : uint32_t { kNone = 0, kKeyFrame = 1, kIdr = 2 };

/// A frame rate that the client does not give.
inline constexpr uint32_t kRateNotSet = 0xCDCD'CDCD;

}  // namespace cendro
