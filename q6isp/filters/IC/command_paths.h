// Which path a capture command takes through the command processor: codes below 2 and above 214,
// and the settings that must take effect in step with the frames, are deferred to the main state
// machine; every other code runs at once. Of the deferred codes only those with a handler reach
// the machine, and two of them hold their poster until their handler has run.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace q6isp::capture {

inline constexpr int kTriggerCode = 0;
inline constexpr int kLastCode = 214;

/// The codes between 2 and 214 that take the deferred path.
inline constexpr std::array<uint8_t, 39> kDeferredCodes = {
    4,   5,   6,   10,  16,  18,  20,  21,  22,  23,  24,  25,  30,
    42,  45,  62,  88,  92,  93,  96,  101, 102, 103, 106, 117, 118,
    119, 120, 133, 152, 153, 163, 164, 166, 167, 171, 178, 196, 208};

constexpr bool IsDeferred(int code) {
  if (code < 2 || code > kLastCode) return true;
  return std::ranges::find(kDeferredCodes, code) != kDeferredCodes.end();
}

/// StreamingModeSet (16) and CapturePrepare (166): acknowledged by their handlers.
constexpr bool HoldsAcknowledgement(int code) { return code == 16 || code == 166; }

}  // namespace q6isp::capture
